#pragma once

#include <QWidget>

class QHBoxLayout;
class QLabel;

// The head row of a page: the title on the left, controls after it, 12 px apart, 18 px of space below.
// A title that does not fit beside the controls ends in "…".
class PageHead : public QWidget {
    Q_OBJECT
public:
    explicit PageHead(const QString &title, QWidget *parent = nullptr);

    void setTitle(const QString &title);
    QLabel *titleLabel() const { return m_title; }
    // Controls follow the title in the order added; addStretch pushes the rest to the right end.
    void addWidget(QWidget *widget);
    void addStretch();
    QHBoxLayout *rowLayout() const { return m_row; }

private:
    QLabel *m_title;
    QHBoxLayout *m_row;
};
