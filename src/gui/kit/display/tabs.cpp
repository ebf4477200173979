/*
 * Draws a row of tabs and keeps it in step with a stack of panels. Clicks and arrow keys in the
 * strip, setValue and the first addTab all end in activate, which moves the current value, the
 * shown panel and the underline together. The strip holds no copy of the tabs: it reads the list
 * and the current value from its Tabs on each paint, click and key press.
 */
#include "gui/kit/display/tabs.h"

#include "gui/kit/display/tab_panel.h"
#include "gui/kit/style/focus_ring.h"
#include "gui/kit/style/theme.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRect>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {
constexpr int kPad = 12;
// A strip narrower than its tabs at kPad gives up padding down to this before a tab is cut.
constexpr int kLeastPad = 4;
} // namespace

// The strip itself: tabs with an accent underline on the active one, a line under the whole row.
class TabStrip : public QWidget {
public:
    explicit TabStrip(Tabs *tabs)
        : QWidget(tabs)
        , m_tabs(tabs)
    {
        setFocusPolicy(Qt::StrongFocus);
        setFixedHeight(Theme::hMd);
        setCursor(Qt::PointingHandCursor);
        FocusRing::attach(this, FocusRing::Kind::Outline, 4);
    }

    QList<QRect> rects() const
    {
        QList<QRect> list;
        // Measured at 550, the weight of the active tab, so the tabs keep their places when
        // another one becomes active, although inactive ones are drawn at 400.
        const QFontMetrics fm(Theme::font(Theme::textPx, 550));
        QList<int> texts;
        int sum = 0;
        for (const Tabs::Tab &t : m_tabs->m_tabs) {
            texts << fm.horizontalAdvance(t.label);
            sum += texts.last();
        }
        // At the window's least width the strip may be short of the tabs' usual padding: the tabs
        // close up rather than the last one going out of sight.
        const int n = int(texts.size());
        int pad = kPad;
        // Four texts of 300 in total ask for 300 + 96 = 396. At a width of 360 the padding becomes
        // 60 / 8 = 7; at 320 it would be 2, so it stops at 4 and the row takes 332.
        if (n > 0 && sum + 2 * kPad * n > width())
            pad = std::max(kLeastPad, (width() - sum) / (2 * n));
        int x = 0;
        for (const int text : std::as_const(texts)) {
            list << QRect(x, 0, text + 2 * pad, height());
            x += text + 2 * pad;
        }
        return list;
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(QRect(0, height() - 1, width(), 1), Theme::color(Token::Border));
        const QList<QRect> list = rects();
        for (int i = 0; i < list.size(); ++i) {
            const bool active = m_tabs->m_tabs.at(i).value == m_tabs->m_value;
            p.setFont(Theme::font(Theme::textPx, active ? 550 : 400));
            p.setPen(Theme::color(active ? Token::Text : Token::Muted));
            p.drawText(list.at(i), Qt::AlignCenter, m_tabs->m_tabs.at(i).label);
            if (active)
                p.fillRect(QRect(list.at(i).left(), height() - 2, list.at(i).width(), 2),
                    Theme::color(Token::Accent));
        }
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        const QList<QRect> list = rects();
        for (int i = 0; i < list.size(); ++i) {
            if (list.at(i).contains(event->position().toPoint()))
                m_tabs->activate(i, true);
        }
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        const int n = int(m_tabs->m_tabs.size());
        int i = 0;
        while (i < n && m_tabs->m_tabs.at(i).value != m_tabs->m_value)
            ++i;
        // Leaves before the modulo below would divide by zero.
        if (n == 0)
            return QWidget::keyPressEvent(event);
        // The arrows wrap round: with 4 tabs, Right from 3 gives 0 and Left from 0 gives (0 - 1 +
        // 4) % 4 = 3. Adding n keeps the left operand from going negative.
        if (event->key() == Qt::Key_Right)
            m_tabs->activate((i + 1) % n, true);
        else if (event->key() == Qt::Key_Left)
            m_tabs->activate((i - 1 + n) % n, true);
        else
            QWidget::keyPressEvent(event);
    }

private:
    Tabs *m_tabs;
};

Tabs::Tabs(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    m_strip = new TabStrip(this);
    layout->addWidget(m_strip);
    m_stack = new QStackedWidget(this);
    layout->addWidget(m_stack, 1);
    connect(Theme::instance(), &Theme::changed, m_strip, qOverload<>(&QWidget::update));
}

QRect Tabs::tabRect(int index) const
{
    // The cast relies on the constructor putting a TabStrip in m_strip. An index out of range
    // gives a null rectangle.
    return static_cast<const TabStrip *>(m_strip)->rects().value(index);
}

TabPanel *Tabs::addTab(const QString &value, const QString &label, TabPanel *panel)
{
    // Made without a parent; adding it to the stack below gives it one.
    if (!panel)
        panel = new TabPanel(value);
    m_tabs << Tab { value, label, panel };
    m_stack->addWidget(panel);
    // The first tab becomes active at once, so a panel is current before anyone calls setValue.
    if (m_tabs.size() == 1)
        activate(0, false);
    m_strip->update();
    return panel;
}

TabPanel *Tabs::panel(const QString &value) const
{
    for (const Tab &t : m_tabs) {
        if (t.value == value)
            return t.panel;
    }
    return nullptr;
}

void Tabs::setValue(const QString &value)
{
    // A value that no tab has leaves the current tab as it is.
    for (int i = 0; i < m_tabs.size(); ++i) {
        if (m_tabs.at(i).value == value)
            activate(i, false);
    }
}

void Tabs::activate(int index, bool notify)
{
    if (index < 0 || index >= m_tabs.size())
        return;
    // Compared before m_value is overwritten; afterwards the two would be equal and valueChanged
    // would never be sent. A click on the active tab therefore sends nothing.
    const bool changed = m_tabs.at(index).value != m_value;
    m_value = m_tabs.at(index).value;
    m_stack->setCurrentWidget(m_tabs.at(index).panel);
    m_strip->update();
    if (notify && changed)
        Q_EMIT valueChanged(m_value);
}
