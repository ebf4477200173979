#include "gui/settings/suppliers_panel.h"

#include "core/base/texts.h"
#include "gui/kit/button.h"
#include "gui/kit/data_table.h"
#include "gui/kit/form_grid.h"
#include "gui/kit/text_input.h"
#include "gui/kit/theme.h"
#include "gui/kit/toast_host.h"
#include "gui/settings/settings_parts.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace {

TextInput *input(const QString &label, const QString &name, QWidget *parent)
{
    auto *box = new TextInput(parent);
    box->setObjectName(name);
    box->setPlaceholderText(label);
    box->lineEdit()->setAccessibleName(label);
    return box;
}

} // namespace

SuppliersPanel::SuppliersPanel(Storage *storage, QWidget *parent)
    : QWidget(parent)
    , m_storage(storage)
{
    setObjectName(QStringLiteral("suppliersPanel"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(Theme::gap);

    auto *form = new QHBoxLayout;
    form->setSpacing(8);
    auto *grid = new FormGrid(3, this);
    m_name = input(texts::settings::name(), QStringLiteral("supplierName"), grid);
    m_phone = input(texts::settings::phone(), QStringLiteral("supplierPhone"), grid);
    m_note = input(texts::common::note(), QStringLiteral("supplierNote"), grid);
    grid->addField(m_name);
    grid->addField(m_phone);
    grid->addField(m_note);
    m_add = new Button(Button::Variant::Primary, texts::common::add(), this);
    m_add->setObjectName(QStringLiteral("addSupplier"));
    form->addWidget(grid, 1);
    form->addWidget(m_add, 0, Qt::AlignBottom);
    layout->addLayout(form);

    m_model = new QStandardItemModel(0, 3, this);
    m_model->setHorizontalHeaderLabels(
        { texts::settings::name(), texts::settings::phone(), texts::common::note() });
    m_table = settings_parts::listTable(m_model, this);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(m_table);
    for (QWidget *w :
        { static_cast<QWidget *>(m_phone), static_cast<QWidget *>(m_note), m_table->viewport() })
        w->installEventFilter(this);

    connect(m_add, &QPushButton::clicked, this, &SuppliersPanel::submit);
    for (TextInput *box : { m_name, m_phone, m_note })
        connect(box, &TextInput::returnPressed, this, &SuppliersPanel::submit);
    connect(Theme::instance(), &Theme::changed, this, [this] { show(m_rows); });
    load();
}

bool SuppliersPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize)
        alignColumns();
    return QWidget::eventFilter(watched, event);
}

void SuppliersPanel::alignColumns()
{
    const auto left = [this](QWidget *w) { return w->mapTo(this, QPoint(0, 0)).x(); };
    const int table = left(m_table->viewport());
    const int phone = left(m_phone);
    const int note = left(m_note);
    QHeaderView *header = m_table->horizontalHeader();
    header->resizeSection(0, qMax(0, phone - table));
    header->resizeSection(1, qMax(0, note - phone));
}

void SuppliersPanel::load()
{
    m_storage->run(
        this, m_ticket, [](Database &db) { return listSuppliers(db); },
        [this](const QList<SupplierRow> &rows) { show(rows); },
        [this](
            const QString &error) { notify(this, texts::errors::listNotLoaded(error), NotifyLevel::Error); });
}

void SuppliersPanel::show(const QList<SupplierRow> &rows)
{
    m_rows = rows;
    m_model->removeRows(0, m_model->rowCount());
    for (const SupplierRow &row : rows) {
        auto *name = new QStandardItem(row.name);
        auto *phone = new QStandardItem(row.phone.value_or(QString()));
        auto *note = new QStandardItem(row.note.value_or(QString()));
        note->setForeground(Theme::color(Token::Muted));
        for (QStandardItem *item : { name, phone, note })
            item->setEditable(false);
        m_model->appendRow({ name, phone, note });
    }
    m_table->fitHeightToRows();
    Q_EMIT loaded();
}

void SuppliersPanel::submit()
{
    const QString name = m_name->text();
    if (name.trimmed().isEmpty() || m_busy)
        return;
    // A double click must not add the supplier twice: names need not be unique, so nothing else
    // would stop it.
    m_busy = true;
    m_add->setEnabled(false);
    const QString phone = m_phone->text();
    const QString note = m_note->text();
    m_storage->run(
        this, [name, phone, note](Database &db) { return createSupplier(db, name, phone, note); },
        [this](qint64) {
            m_busy = false;
            m_add->setEnabled(true);
            m_name->setText(QString());
            m_phone->setText(QString());
            m_note->setText(QString());
            load();
        },
        [this](const QString &error) {
            m_busy = false;
            m_add->setEnabled(true);
            notify(this, texts::errors::notAdded(error), NotifyLevel::Error);
        });
}
