/*
 * Stores a rank as a dynamic property on the widgets themselves, so no separate list of marked
 * widgets has to be kept up to date. target walks the tree under a root for the highest rank that
 * can take the focus, and give focuses what it finds.
 */
#include "gui/kit/display/page_focus.h"

#include <QApplication>

#include <QWidget>

namespace {

constexpr char kProperty[] = "pageFocus";
constexpr int kMainInput = 2;
constexpr int kFallback = 1;

bool insideDialog(const QWidget *widget, const QWidget *root)
{
    for (const QWidget *w = widget; w && w != root; w = w->parentWidget()) {
        if (w->property("dialog").toBool())
            return true;
    }
    return false;
}

} // namespace

namespace pageFocus {

void markMainInput(QWidget *widget)
{
    widget->setProperty(kProperty, kMainInput);
}

void markFallback(QWidget *widget)
{
    widget->setProperty(kProperty, kFallback);
}

QWidget *target(QWidget *root)
{
    if (!root)
        return nullptr;
    QWidget *best = nullptr;
    int bestRank = 0;
    const auto all = root->findChildren<QWidget *>();
    for (QWidget *w : all) {
        const int rank = w->property(kProperty).toInt();
        // A rank has to beat the best so far, so an unmarked widget, which reads as 0, drops out,
        // and of two equal marks the first found stays. Visibility is judged relative to root,
        // even while root itself is hidden.
        if (rank <= bestRank || !w->isVisibleTo(root) || !w->isEnabled() || insideDialog(w, root))
            continue;
        best = w;
        bestRank = rank;
    }
    return best;
}

bool give(QWidget *root)
{
    QWidget *w = target(root);
    if (!w)
        return false;
    w->setFocus(Qt::OtherFocusReason);
    return true;
}

void release(QWidget *root)
{
    if (QWidget *focus = QApplication::focusWidget(); focus && root->isAncestorOf(focus))
        focus->clearFocus();
}

} // namespace pageFocus
