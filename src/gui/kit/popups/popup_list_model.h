#pragma once

#include "gui/kit/style/theme.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>

// One row of a popup list: an option of a select, an entry of a menu, a scan suggestion.
struct PopupItem {
    QString text;
    // Muted, right after the text (a book's author).
    QString secondaryText;
    // Small and muted, at the end of the row (quantity and price).
    QString detailText;
    // A kit line icon before the text, drawn in the row's tone.
    QString iconName;
    // Colour of the text and the icon.
    Token tone = Token::Text;
    // A choice: it keeps room for the check mark at its end, which it shows when checked.
    bool checkable = false;
    bool checked = false;
    bool enabled = true;
    // A line above the row sets it off from the rows before it (the create entry of a select).
    bool separatorAbove = false;
};

// The rows of a PopupList. Besides the standard roles (display, accessible text, check state) each
// field of PopupItem has a role of its own for the delegate.
class PopupListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        SecondaryTextRole = Qt::UserRole + 1,
        DetailTextRole,
        IconNameRole,
        ToneRole,
        SeparatorAboveRole,
    };

    explicit PopupListModel(QObject *parent = nullptr);

    void setItems(const QList<PopupItem> &items);
    const QList<PopupItem> &items() const { return m_items; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    QList<PopupItem> m_items;
};
