#pragma once

#include "core/storage/shift_repository.h"
#include "gui/shell/page_context.h"

#include <QObject>
#include <QPointer>

#include <functional>

class Modal;
class NumberInput;
class PageHead;
class QVBoxLayout;

// The cash shift at the cash desk: the question to open one before the first sale, the actions in the
// page's head (cash in F7, cash out F8, the X-report F9, closing F10) and their dialogs. Every amount
// is typed into a field whose Enter does nothing: only a button posts, so a scanner's burst into an
// amount (taken back by the window's listener) can never post it.
class ShiftDesk : public QObject {
    Q_OBJECT
public:
    ShiftDesk(const PageContext &context, QWidget *page);
    ~ShiftDesk() override;

    // The four actions as buttons with their keys, at the end of the head.
    void addActions(PageHead *head);

    // Before a sale: with an open shift of today, then() runs at once. Without one the dialog to open
    // it comes, and then() runs once it is open; a shift left open on an earlier day is offered to be
    // closed first. Cancelling either runs cancelled().
    void beforeSale(const std::optional<ShiftRow> &open, const std::function<void()> &then,
        const std::function<void()> &cancelled);

    void askOpen(const std::function<void()> &then = {}, const std::function<void()> &cancelled = {});
    void askCashMove(CashMoveKind kind);
    void showReport();
    void askClose(const std::function<void()> &then = {});

    // The dialog shown now, if any (tests look into it).
    Modal *dialog() const;

Q_SIGNALS:
    // A shift was opened or closed, or cash moved.
    void changed();

private:
    // Reads the till's open shift and hands it on; says so when none is open.
    void withOpenShift(const std::function<void(const ShiftRow &)> &then);
    Modal *newDialog(const QString &title);
    void dismiss();
    void showClose(const ShiftRow &shift, const std::function<void()> &then);
    void showClosed(const ShiftRow &shift);
    void askStale(
        const ShiftRow &shift, const std::function<void()> &then, const std::function<void()> &cancelled);

    PageContext m_context;
    QPointer<QWidget> m_page;
    QPointer<Modal> m_dialog;
};

// The figures of a shift as rows of label and amount, for the X-report and the close.
void addShiftReport(QVBoxLayout *layout, const ShiftRow &shift);
// "Недостача 10,00 ₽", "Излишек …" or "Сходится".
QString shiftDifferenceText(qint64 difference);
