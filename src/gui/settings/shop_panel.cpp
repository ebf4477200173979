/*
 * Builds a settings panel of account values taken from the session, the receipt details and a
 * button that asks for the tour again. The receipt details are read from the storage at the end of
 * construction and written back by save(). Both go through Storage::run: the database work sits in
 * one callback, and the widgets are touched only in the callbacks that take the answer or the
 * error. With no storage the panel is still built, but its receipt inputs stay disabled and
 * neither reading nor saving does anything.
 */
#include "gui/settings/shop_panel.h"

#include "core/base/texts.h"
#include "core/sales/printed_receipt.h"
#include "core/storage/receipt_print_queries.h"
#include "core/storage/storage.h"
#include "gui/kit/display/field.h"
#include "gui/kit/inputs/button.h"
#include "gui/kit/inputs/text_input.h"
#include "gui/kit/popups/toast_host.h"
#include "gui/kit/style/theme.h"
#include "gui/settings/settings_parts.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

ShopPanel::ShopPanel(const Session &session, Storage *storage, QWidget *parent)
    : QWidget(parent)
    , m_storage(storage)
{
    setObjectName(QStringLiteral("shopPanel"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(Theme::gap2xl);

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(Theme::gap4xl);
    grid->setVerticalSpacing(Theme::gapMd);
    const QString businessType = session.shop.value(QLatin1String("businessType")).toString();
    const QList<std::pair<QString, QString>> rows {
        { texts::auth::shopName(), session.shop.value(QLatin1String("name")).toString() },
        // A code the table does not know is shown as it is rather than hidden.
        { texts::auth::businessType(), texts::businessTypes::label(businessType) },
        { texts::auth::email(), session.user.email },
    };
    // The row number goes into the object name: shopValue0 is the shop's name, shopValue1 the
    // business type, shopValue2 the email. Reordering the rows therefore renames the labels.
    for (int i = 0; i < rows.size(); ++i) {
        QLabel *label = settings_parts::mutedLabel(rows.at(i).first, this);
        label->setWordWrap(false);
        auto *value = new QLabel(rows.at(i).second, this);
        value->setObjectName(QStringLiteral("shopValue%1").arg(i));
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        grid->addWidget(label, i, 0);
        grid->addWidget(value, i, 1);
    }
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);
    buildReceiptDetails(layout, session.isOwner());

    m_replay = new Button(texts::tour::replay(), this);
    m_replay->setObjectName(QStringLiteral("replayTour"));
    layout->addWidget(m_replay, 0, Qt::AlignLeft);
    connect(m_replay, &QPushButton::clicked, this, &ShopPanel::tourReplayRequested);
}

void ShopPanel::buildReceiptDetails(QVBoxLayout *layout, bool owner)
{
    auto *column = new QVBoxLayout;
    column->setSpacing(Theme::gapMd);
    m_address = new TextInput(this);
    m_address->setObjectName(QStringLiteral("shopAddress"));
    column->addWidget(new Field(texts::slip::address(), m_address, this));
    m_inn = new TextInput(this);
    m_inn->setObjectName(QStringLiteral("shopInn"));
    // The cap only stops a thirteenth character; a shorter or malformed number can still be typed
    // and is caught in save().
    m_inn->lineEdit()->setMaxLength(12);
    m_innField = new Field(texts::slip::innLabel(), m_inn, this);
    m_innField->setHint(texts::slip::innHint());
    column->addWidget(m_innField);
    m_printAfterSale = new QCheckBox(texts::slip::printAfterSale(), this);
    m_printAfterSale->setObjectName(QStringLiteral("printAfterSale"));
    column->addWidget(m_printAfterSale);
    m_save = new Button(Button::Variant::Primary, texts::slip::save(), this);
    m_save->setObjectName(QStringLiteral("saveShopDetails"));
    column->addWidget(m_save, 0, Qt::AlignLeft);
    layout->addLayout(column);
    // A cashier sees what the receipt says but leaves it to the owner.
    for (QWidget *input : { static_cast<QWidget *>(m_address), static_cast<QWidget *>(m_inn),
             static_cast<QWidget *>(m_printAfterSale), static_cast<QWidget *>(m_save) })
        input->setEnabled(owner && m_storage);
    connect(m_save, &QAbstractButton::clicked, this, &ShopPanel::save);
    // The first edit takes the error away; the number is not checked again until the next save.
    connect(m_inn, &TextInput::textEdited, this, [this] { m_innField->setError({}); });
    // Last, because the answer is written into the inputs created above.
    loadDetails();
}

// detailsLoaded() follows a failed read too, so it tells that the read has ended, not that it
// succeeded. After a failure the inputs keep what they held. With no storage the signal does not
// come at all.
void ShopPanel::loadDetails()
{
    if (!m_storage)
        return;
    m_storage->run(
        this, [](Database &db) { return shopDetails(db); },
        [this](const ShopDetails &details) {
            m_address->setText(details.address);
            m_inn->setText(details.inn);
            m_printAfterSale->setChecked(details.print_after_sale);
            Q_EMIT detailsLoaded();
        },
        [this](const QString &error) {
            notify(this, texts::slip::detailsNotLoaded(error), NotifyLevel::Error);
            Q_EMIT detailsLoaded();
        });
}

void ShopPanel::save()
{
    if (!m_storage)
        return;
    // Trimming comes before the check, so a box holding nothing but spaces counts as empty, passes
    // as "no ИНН" and is stored that way.
    const ShopDetails details { m_address->text().trimmed(), m_inn->text().trimmed(),
        m_printAfterSale->isChecked() };
    // Said beside the field before anything goes to the storage; the storage refuses it as well.
    if (!details.inn.isEmpty() && !isValidInn(details.inn)) {
        m_innField->setError(texts::slip::innInvalid());
        return;
    }
    // Clears the message a previous refused attempt may have left.
    m_innField->setError({});
    // The details are captured by value, since the local is gone once save() returns. A failed
    // save leaves the inputs as they are, so the user can press the button again without retyping.
    m_storage->run(
        this, [details](Database &db) { saveShopDetails(db, details); },
        [this] {
            notify(this, texts::slip::saved(), NotifyLevel::Info);
            Q_EMIT detailsSaved();
        },
        [this](const QString &error) { notify(this, texts::slip::notSaved(error), NotifyLevel::Error); });
}
