#pragma once

#include "gui/kit/popups/popup_list_model.h"

#include <QElapsedTimer>
#include <QListView>

class PopupItemDelegate;

// The list inside a popover: the options of a SelectInput, the entries of a MenuButton, the suggestions
// under a ScanInput. One row is highlighted (the current, selected row, in accent-soft); the highlight
// follows the pointer, arrow keys move it past disabled rows (stopping at the ends, or going round
// with cyclic navigation), Home and End jump, Enter or Space chooses, and letters typed within a second
// of each other jump to the next choice whose text begins with them. A chosen row is announced with
// QAbstractItemView::activated.
class PopupList : public QListView {
    Q_OBJECT
public:
    explicit PopupList(QWidget *parent = nullptr);

    // Replaces the rows; nothing is highlighted.
    void setItems(const QList<PopupItem> &items);
    const QList<PopupItem> &items() const;
    int count() const;

    // Height of a row (36 px unless set).
    void setRowHeight(int px);
    // Up on the first row goes to the last and down on the last to the first.
    void setCyclicNavigation(bool cyclic) { m_cyclic = cyclic; }
    // Chooses on the press of the mouse button instead of its release: for a list that never takes the
    // focus from the field it belongs to.
    void setChoosesOnPress(bool onPress) { m_choosesOnPress = onPress; }

    // The highlighted row, -1 for none.
    int highlighted() const;
    // Highlights row (-1: none) and scrolls it into view.
    void setHighlighted(int row);
    // Moves the highlight by step rows, skipping disabled ones.
    void moveHighlight(int step);

    QSize sizeHint() const override;
    // Typing finds choices (rows that can carry the check mark), not commands such as a create entry.
    void keyboardSearch(const QString &search) override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    bool isChoosable(int row) const;
    void highlight(int row, bool scroll);
    // The first choosable row from row on in direction step (ending at the edges), -1 if none.
    int choosableFrom(int row, int step) const;
    void choose(int row);

    PopupListModel *m_model;
    PopupItemDelegate *m_delegate;
    bool m_cyclic = false;
    bool m_choosesOnPress = false;
    QString m_typed;
    QElapsedTimer m_typedAt;
};
