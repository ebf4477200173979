#pragma once

#include "core/printing/label_layout.h"
#include "core/printing/label_templates.h"
#include "core/storage/storage.h"
#include "gui/kit/popups/modal.h"
#include "gui/shell/page_context.h"

#include <optional>

class Button;
class Field;
class PrinterChoice;
class QLabel;
class SelectInput;
class Stepper;

// "Печать ценников": the size, copies of each label, the first free position of a partly used sheet,
// the printer, and a picture of the first page as it will come out. A barcode no scanner could read
// on the chosen size and printer is said beside the button, which then stays off; nothing is sent.
// Enter in any box prints nothing (a scanner's burst ends in one): only the button prints. The size
// and the printer are remembered for the signed-in user.
class LabelPrintDialog : public Modal {
    Q_OBJECT
public:
    LabelPrintDialog(const PageContext &context, const QList<LabelItem> &items, QWidget *owner);

    SelectInput *templateSelect() const { return m_template; }
    Stepper *copiesInput() const { return m_copies; }
    Stepper *startInput() const { return m_start; }
    PrinterChoice *printerChoice() const { return m_printer; }
    QLabel *previewLabel() const { return m_preview; }
    QLabel *summaryLabel() const { return m_summary; }
    QLabel *errorLabel() const { return m_error; }
    Button *printButton() const { return m_print; }
    LabelTemplate chosenTemplate() const;
    int copies() const;
    int startPosition() const;
    // The labels as they will be printed, one entry per label.
    QList<LabelItem> labels() const;
    // Prints to the chosen printer or file, as the button does; false with the reason shown.
    bool print();
    // Whether the remembered size has been read.
    bool isLoaded() const { return m_loaded; }

    // The settings key of a user's label size.
    static QString templateKey(std::optional<qint64> userId);

Q_SIGNALS:
    void closed();
    void printed(int labels);
    void loaded();

private:
    void buildChoices();
    void buildPreview();
    void loadTemplate();
    void saveTemplate();
    // The summary, the refusal and the picture, after any change.
    void refresh();
    int printerDpiNow() const;

    PageContext m_context;
    QList<LabelItem> m_items;
    bool m_loaded = false;
    SelectInput *m_template = nullptr;
    QLabel *m_holds = nullptr;
    Stepper *m_copies = nullptr;
    Field *m_startField = nullptr;
    Stepper *m_start = nullptr;
    PrinterChoice *m_printer = nullptr;
    QLabel *m_preview = nullptr;
    QLabel *m_summary = nullptr;
    QLabel *m_error = nullptr;
    Button *m_print = nullptr;
    LoadTicket m_templateTicket;
};

// Opens the dialog over owner for items; it closes itself once printed or cancelled. Without items a
// toast says there is nothing to print and no dialog opens.
LabelPrintDialog *openLabelPrint(const PageContext &context, const QList<LabelItem> &items, QWidget *owner);
