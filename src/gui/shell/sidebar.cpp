/*
 * Lays out the sidebar from top to bottom and turns clicks on its items into signals. The session
 * is read only in the constructor, so the set of places is fixed for the widget's lifetime and
 * another user needs a new Sidebar. Clicking a place only emits navigateRequested(); the highlight
 * moves when setCurrentPath() is called. Both lookups, by path and by route, go through m_items,
 * which addItem() fills.
 */
#include "gui/shell/sidebar.h"

#include "core/accounts/session.h"
#include "core/base/texts.h"
#include "gui/kit/style/theme.h"
#include "gui/shell/nav_entries.h"
#include "gui/shell/sidebar_item.h"
#include "gui/shell/user_line.h"
#include "gui/shell/window_insets.h"

#include <QPainter>
#include <QVBoxLayout>

namespace {

constexpr int kWidth = 208;
constexpr int kSidePadding = 10;
constexpr int kBottomPadding = 14;
constexpr int kItemGap = 2;
// Texts of the sidebar start where the item icons start.
constexpr int kTextIndent = 10;

// "Qelbo" and after it, on the same baseline, the shop's name, cut when it does not fit.
class BrandLine : public QWidget {
public:
    BrandLine(const QString &shopName, QWidget *parent)
        : QWidget(parent)
        , m_shop(shopName)
    {
        setObjectName(QStringLiteral("sidebarBrand"));
        setAccessibleName(texts::appName() + QLatin1Char(' ') + shopName);
        setFixedHeight(Theme::hMd);
        connect(Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const QFont brand = Theme::font(17, 700);
        const QFont shop = Theme::smallFont();
        const QFontMetrics bm(brand), sm(shop);
        // Centres the brand's ascent and descent in the height: with height 40, ascent 16 and
        // descent 4 the baseline is 26, and the text spans 10 to 30. The smaller shop name reuses
        // this baseline.
        const int baseline = (height() + bm.ascent() - bm.descent()) / 2;
        p.setFont(brand);
        p.setPen(Theme::color(Token::Text));
        p.drawText(kTextIndent, baseline, texts::appName());
        const int shopLeft = kTextIndent + bm.horizontalAdvance(texts::appName()) + 8;
        p.setFont(shop);
        p.setPen(Theme::color(Token::Muted));
        // When the brand leaves no room the width would turn negative, so it is held at 0.
        p.drawText(shopLeft, baseline, sm.elidedText(m_shop, Qt::ElideRight, qMax(0, width() - shopLeft)));
    }

private:
    QString m_shop;
};

} // namespace

Sidebar::Sidebar(const Session &session, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("sidebar"));
    setFixedWidth(kWidth);
    connect(Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));

    auto *layout = new QVBoxLayout(this);
    // The extra pixel on the right is the column where paintEvent() draws the border, so items do
    // not cover it. An item gets 208 - 10 - 11 = 187 px.
    layout->setContentsMargins(kSidePadding, kSidebarTopInset, kSidePadding + 1, kBottomPadding);
    layout->setSpacing(kItemGap);

    layout->addWidget(new BrandLine(session.shop.value(QLatin1String("name")).toString(), this));
    layout->addSpacing(Theme::gapMd);

    const bool owner = session.isOwner();
    for (const NavEntry &e : visibleNavEntries(owner))
        layout->addWidget(addItem(e.route, e.icon, e.label, e.keyText, e.tourId()));
    // Takes the spare height, which keeps everything added after it at the bottom.
    layout->addStretch(1);

    if (owner) {
        const NavEntry &s = settingsEntry();
        layout->addWidget(addItem(s.route, s.icon, s.label, QString(), s.tourId()));
    }
    layout->addWidget(new UserLine(session.user.display_name, texts::roles::label(session.user.role), this));

    // Not entered in m_items, so setCurrentPath() never highlights it and item() does not find it.
    m_signOut = new SidebarItem(QStringLiteral("log-out"), texts::nav::logout(), QString(), this);
    m_signOut->setObjectName(QStringLiteral("signOut"));
    connect(m_signOut, &SidebarItem::clicked, this, &Sidebar::signOutRequested);
    layout->addWidget(m_signOut);
}

SidebarItem *Sidebar::addItem(const QString &route, const QString &icon, const QString &label,
    const QString &keyText, const QString &tourId)
{
    auto *item = new SidebarItem(icon, label, keyText, this);
    item->setObjectName(tourId);
    item->setProperty("tour", tourId);
    // The route is captured by value, because the click comes long after this call has returned.
    connect(item, &SidebarItem::clicked, this, [this, route] { Q_EMIT navigateRequested(route); });
    m_items.insert(route, item);
    return item;
}

void Sidebar::setCurrentPath(const QString &path)
{
    // Visiting every item also clears the previous highlight. The keys are routes without a query,
    // so the argument must be a bare path: "/stock?low=1" would match nothing.
    for (auto it = m_items.cbegin(); it != m_items.cend(); ++it)
        it.value()->setCurrent(it.key() == path);
}

void Sidebar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Theme::color(Token::Surface));
    p.fillRect(QRect(width() - 1, 0, 1, height()), Theme::color(Token::Border));
}
