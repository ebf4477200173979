#pragma once

#include <QSizeF>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class Button;
class ElidedLabel;
class QPrinter;
class SelectInput;
class Storage;

// Where a print job goes: one of the system's printers, by its name, or a PDF file at a path.
struct PrintTarget {
    enum class Kind { Printer, PdfFile };
    Kind kind = Kind::Printer;
    QString printerName;
    QString pdfPath;

    static PrintTarget printer(const QString &name) { return { Kind::Printer, name, {} }; }
    static PrintTarget pdfFile(const QString &path) { return { Kind::PdfFile, {}, path }; }
    bool isPdf() const { return kind == Kind::PdfFile; }
    // A printer with a name, or a file with a path.
    bool isComplete() const { return isPdf() ? !pdfPath.isEmpty() : !printerName.isEmpty(); }
    // The stored form ("printer:<name>", "pdf:<path>"); fromText gives nullopt for anything else.
    QString toText() const;
    static std::optional<PrintTarget> fromText(const QString &text);
    bool operator==(const PrintTarget &other) const = default;
};

// A printer for target with a page of pageMm millimetres (a custom size, so a 58 mm roll or any
// label fits), no margins, at the printer's own resolution (a PDF at 1200 dpi). A target that is not
// complete, an unknown printer or an empty page gives nullptr and the reason in *error.
std::unique_ptr<QPrinter> makePrinter(const PrintTarget &target, QSizeF pageMm, QString *error = nullptr);
// Dots per inch the printer lays its pages out in: what a barcode's narrowest bar is measured against.
int printerDpi(const QPrinter &printer);
// The system's printers by name, the default one first.
QStringList systemPrinterNames();

// The remembered target of a user for a purpose ("receipt", "labels"), in the settings table under
// one key per user and purpose. Run on the storage thread.
namespace printTargets {
QString settingKey(const QString &purpose, std::optional<qint64> userId);
}

// The choice of the printer for one purpose: the system's printers and "PDF-файл" in one drop-down;
// choosing the file asks for its path with the system's save dialog, and the file's path shows under
// the choice with a link to pick another. The choice is loaded when made and saved on every change,
// for the signed-in user (without a user it is kept for this window only).
class PrinterChoice : public QWidget {
    Q_OBJECT
public:
    PrinterChoice(
        Storage *storage, std::optional<qint64> userId, const QString &purpose, QWidget *parent = nullptr);

    PrintTarget target() const { return m_target; }
    // Programmatic, and saved like a user's choice; no targetChanged.
    void setTarget(const PrintTarget &target);
    // Whether the remembered choice has been read (a target chosen before is kept over it).
    bool isLoaded() const { return m_loaded; }
    SelectInput *select() const { return m_select; }
    // Asks for the PDF file's path again (the link under the choice).
    void choosePdfPath();

Q_SIGNALS:
    // The user chose another target, or the remembered one replaced the first guess on loading.
    void targetChanged(const PrintTarget &target);
    void loaded();

private:
    void fillOptions();
    void load();
    void save();
    void applyChosen(const QString &value);
    void showTarget();
    static PrintTarget fallbackTarget();

    Storage *m_storage;
    std::optional<qint64> m_userId;
    QString m_purpose;
    SelectInput *m_select;
    ElidedLabel *m_path;
    Button *m_otherFile;
    PrintTarget m_target;
    bool m_loaded = false;
    bool m_touched = false;
};
