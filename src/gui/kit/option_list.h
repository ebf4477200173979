#pragma once

#include <QElapsedTimer>
#include <QWidget>

#include "gui/kit/select_input.h"

// The rows of an open SelectInput: 36 px options, the highlighted one in accent-soft, a check mark on
// the chosen one, and an optional create entry at the end set off by a line.
class OptionList : public QWidget {
    Q_OBJECT
public:
    explicit OptionList(QWidget *parent = nullptr);

    void setOptions(const QList<SelectOption> &options, const QString &chosen, const QString &createLabel);
    int highlighted() const { return m_highlight; }
    void setHighlighted(int index);
    // Rows count the create entry, which is index options().size().
    int rowCount() const;
    QRect rowRect(int index) const;

    QSize sizeHint() const override;

Q_SIGNALS:
    void activated(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    int rowAt(const QPoint &pos) const;
    bool selectable(int index) const;
    void moveHighlight(int step);
    void typeAhead(const QString &text);

    QList<SelectOption> m_options;
    QString m_chosen;
    QString m_createLabel;
    int m_highlight = -1;
    QString m_typed;
    QElapsedTimer m_typedAt;
};
