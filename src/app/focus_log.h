#pragma once

#include <QObject>

class QWidget;

// Writes every change of the keyboard focus to the log category "qelbo.focus" at debug level, which is
// off unless switched on (QT_LOGGING_RULES="qelbo.focus.debug=true"). Where a key went is the first
// question about a keyboard report from a till, and the one a screenshot cannot answer.
class FocusLog : public QObject {
    Q_OBJECT
public:
    explicit FocusLog(QObject *parent = nullptr);

    // "discountValue < receiptDiscountEditor < cartSummary < posPage": the widget's own name and those
    // of its named ancestors up to its window, nearest first; the class name stands in for a widget
    // without a name.
    static QString describe(const QWidget *widget);
};
