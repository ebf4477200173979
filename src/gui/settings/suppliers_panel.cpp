/*
 * Shows the suppliers as a list under a three-box form, with the list's columns kept in line with
 * the boxes. The base class gets the query and the shape through its constructor, and a row's
 * items and the insert through cells() and addition(). An event filter realigns the columns when
 * the layout shifts.
 */
#include "gui/settings/suppliers_panel.h"

#include "core/base/texts.h"
#include "gui/kit/display/data_table.h"
#include "gui/kit/display/form_grid.h"
#include "gui/kit/inputs/text_input.h"
#include "gui/kit/style/theme.h"

#include <QEvent>
#include <QHeaderView>
#include <QStandardItem>

namespace {

NamedListShape shape()
{
    NamedListShape s;
    s.panelName = QStringLiteral("suppliersPanel");
    s.addName = QStringLiteral("addSupplier");
    s.headers = { texts::settings::name(), texts::settings::phone(), texts::common::note() };
    return s;
}

} // namespace

SuppliersPanel::SuppliersPanel(Storage *storage, QWidget *parent)
    : NamedListPanelOf(storage, &listSuppliers, shape(), parent)
{
    auto *grid = new FormGrid(3, this);
    grid->addField(addTextBox(texts::settings::name(), QStringLiteral("supplierName"), grid));
    m_phone = addTextBox(texts::settings::phone(), QStringLiteral("supplierPhone"), grid);
    m_note = addTextBox(texts::common::note(), QStringLiteral("supplierNote"), grid);
    grid->addField(m_phone);
    grid->addField(m_note);
    build({ grid }, Qt::AlignBottom);

    // Fixed sections cannot be dragged by the user but still obey resizeSection(). The last one
    // takes the remaining width, so alignColumns() sets only the first two.
    table()->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table()->horizontalHeader()->setStretchLastSection(true);
    for (QWidget *w :
        { static_cast<QWidget *>(m_phone), static_cast<QWidget *>(m_note), table()->viewport() })
        w->installEventFilter(this);
    followScheme();
    load();
}

// Only observes: the base implementation returns false, so the event still reaches its widget.
bool SuppliersPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize)
        alignColumns();
    return QWidget::eventFilter(watched, event);
}

void SuppliersPanel::alignColumns()
{
    // Positions are compared in the panel's coordinates, as the widgets have different parents.
    // With the list at 20, phone at 220 and note at 400, the sections become 200 and 180 wide.
    const auto left = [this](QWidget *w) { return w->mapTo(this, QPoint(0, 0)).x(); };
    const int list = left(table()->viewport());
    const int phone = left(m_phone);
    const int note = left(m_note);
    QHeaderView *header = table()->horizontalHeader();
    header->resizeSection(0, qMax(0, phone - list));
    header->resizeSection(1, qMax(0, note - phone));
}

// The order must match the headers in shape(). A missing phone or note becomes an empty cell.
QList<QStandardItem *> SuppliersPanel::cells(const SupplierRow &row) const
{
    auto *note = new QStandardItem(row.note.value_or(QString()));
    note->setForeground(Theme::color(Token::Muted));
    return { new QStandardItem(row.name), new QStandardItem(row.phone.value_or(QString())), note };
}

// Copies the texts now, so the returned function touches no widget when it runs against the
// database.
std::function<void(Database &)> SuppliersPanel::addition() const
{
    return [name = nameInput()->text(), phone = m_phone->text(), note = m_note->text()](
               Database &db) { createSupplier(db, name, phone, note); };
}
