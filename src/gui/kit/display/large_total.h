#pragma once

#include <QLabel>

// A sum shown large: 30 px bold equal-width digits, or 22 px at the start of a drawer footer.
class LargeTotal : public QLabel {
    Q_OBJECT
public:
    explicit LargeTotal(const QString &text = {}, bool inDrawer = false, QWidget *parent = nullptr);
    // Shows the text in danger colour (a negative amount).
    void setNegative(bool negative);
};
