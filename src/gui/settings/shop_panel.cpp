#include "gui/settings/shop_panel.h"

#include "core/base/texts.h"
#include "gui/kit/inputs/button.h"
#include "gui/kit/style/theme.h"
#include "gui/settings/settings_parts.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

ShopPanel::ShopPanel(const Session &session, QWidget *parent)
    : QWidget(parent)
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

    m_replay = new Button(texts::tour::replay(), this);
    m_replay->setObjectName(QStringLiteral("replayTour"));
    layout->addWidget(m_replay, 0, Qt::AlignLeft);
    connect(m_replay, &QPushButton::clicked, this, &ShopPanel::tourReplayRequested);
}
