#include "gui/shell/user_line.h"

#include "gui/kit/style/theme.h"

#include <QPainter>

namespace {
// The line's text starts where the item icons start.
constexpr int kIndent = 10;
const QString kSeparator = QStringLiteral(" · ");
} // namespace

UserLine::UserLine(const QString &name, const QString &role, QWidget *parent)
    : QWidget(parent)
    , m_name(name)
    , m_role(role)
{
    setObjectName(QStringLiteral("sidebarUser"));
    setAccessibleName(text());
    setFont(Theme::smallFont());
    setFixedHeight(28);
    connect(Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

QString UserLine::text() const
{
    return m_name + kSeparator + m_role;
}

QString UserLine::shownText() const
{
    const QFontMetrics fm(font());
    const int room = qMax(0, width() - 2 * kIndent);
    const QString tail = kSeparator + m_role;
    // The role is who this person is allowed to be here; it is the part that must stay readable.
    const int nameRoom = room - fm.horizontalAdvance(tail);
    if (nameRoom <= 0)
        return fm.elidedText(m_role, Qt::ElideRight, room);
    return fm.elidedText(m_name, Qt::ElideRight, nameRoom) + tail;
}

void UserLine::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setFont(font());
    p.setPen(Theme::color(Token::Muted));
    p.drawText(rect().adjusted(kIndent, 0, -kIndent, 0), Qt::AlignVCenter | Qt::AlignLeft, shownText());
}
