#pragma once

#include "gui/kit/popups/drawer.h"
#include "gui/printing/printer_choice.h"

#include <QSizeF>

#include <functional>
#include <memory>

class QPrintPreviewWidget;
class QPrinter;

// What is printed: the page size in millimetres and the painting of every page on a printer (the
// function begins its own painter on it; false when it could not, and the reason in *error).
struct PrintJob {
    QSizeF pageMm;
    std::function<bool(QPrinter &printer, QString *error)> paint;
};

// Sends a job to target: true once the pages are with the printer (or in the file); otherwise false
// with a Russian sentence in *error. Nothing waits for the printer to finish.
bool printTo(const PrintTarget &target, const PrintJob &job, QString *error);

// The preview before printing: the printer's choice on top, the pages as they will come out, and
// "Печать" and "Отмена" below. The preview holds the focus, so a scanner's Enter pressed while it is
// open prints nothing. A failure to print is a toast and the drawer stays; a job that went out emits
// printed(). Closing is the owner's, on closeRequested (as every drawer) or after printed().
class PrintPreview : public Drawer {
    Q_OBJECT
public:
    PrintPreview(QWidget *owner, const QString &title, PrinterChoice *choice, PrintJob job);
    ~PrintPreview() override;

    PrinterChoice *choice() const { return m_choice; }
    QPrintPreviewWidget *view() const { return m_view; }
    Button *printButton() const { return m_print; }
    // Prints to the chosen target, as the button does.
    bool print();
    // The job shown (for a page size that changed, a job built anew).
    void setJob(PrintJob job);

Q_SIGNALS:
    void printed(const PrintTarget &target);

private:
    void rebuildView();
    void paintBackdrop();
    void fitZoom();

    PrinterChoice *m_choice;
    PrintJob m_job;
    std::unique_ptr<QPrinter> m_viewPrinter;
    QPrintPreviewWidget *m_view = nullptr;
    QWidget *m_viewSlot;
    Button *m_print;
};
