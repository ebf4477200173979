#pragma once

#include "gui/shell/page_context.h"

#include <QWidget>

class Button;
class QLabel;

// The catalogue's import and export: three buttons and the columns a file may have. Exports are saved
// where the user says (Downloads and "products.csv"/"products.xlsx" proposed); an import goes through
// ImportDialog, which outlives this panel.
class ExchangePanel : public QWidget {
    Q_OBJECT
public:
    explicit ExchangePanel(const PageContext &context, QWidget *parent = nullptr);

    Button *importButton() const { return m_import; }
    Button *exportCsvButton() const { return m_exportCsv; }
    Button *exportXlsxButton() const { return m_exportXlsx; }

Q_SIGNALS:
    // An export was written (path) or failed (empty path).
    void exportFinished(const QString &path);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    enum class Format { Csv, Xlsx };
    void startImport();
    void startExport(Format format);

    PageContext m_context;
    Button *m_import;
    Button *m_exportCsv;
    Button *m_exportXlsx;
    QLabel *m_hint;
    bool m_exporting = false;
};
