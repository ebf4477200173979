/*
 * Switches one control between two stacked pages: an empty one, over which it paints the chosen
 * label itself, and a text box for naming a new entry. Clicks and keys open a popover list, whose
 * activated row comes back through choose; that either stores a value or moves on to create mode.
 * There an event filter on the box turns Enter, Escape and focus loss into a commit or a retreat.
 * The create handler may answer later, so m_createMode, m_committing and m_commitId together
 * decide whether an answer still counts.
 */
#include "gui/kit/inputs/select_input.h"

#include "gui/kit/inputs/text_input.h"
#include "gui/kit/popups/popover.h"
#include "gui/kit/popups/popup_list.h"
#include "gui/kit/style/focus_ring.h"
#include "gui/kit/style/icon.h"
#include "gui/kit/style/theme.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QStackedLayout>

SelectInput::SelectInput(QWidget *parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(Theme::hMd);
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    // While choosing, the control paints itself; the empty page keeps the create box out of the way.
    m_button = new QWidget(this);
    // The page covers the control, so presses must pass through it to reach mousePressEvent.
    m_button->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_stack->addWidget(m_button);
    m_createBox = new TextInput(this);
    m_createBox->setObjectName(QStringLiteral("createBox"));
    m_createBox->lineEdit()->installEventFilter(this);
    m_stack->addWidget(m_createBox);
    m_ring = FocusRing::attach(this, FocusRing::Kind::Soft, Theme::radiusSm);
    connect(Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

void SelectInput::setOptions(const QList<SelectOption> &options)
{
    m_options = options;
    // The list exists only after the first opening; before that, openList fills it from m_options.
    if (m_list)
        fillList();
    update();
}

void SelectInput::setValue(const QString &value)
{
    m_value = value;
    update();
}

void SelectInput::setPlaceholderText(const QString &text)
{
    m_placeholder = text;
    update();
}

void SelectInput::setCreateHandler(const QString &createLabel, CreateHandler handler)
{
    m_createLabel = createLabel;
    m_create = std::move(handler);
    m_createBox->setPlaceholderText(createLabel);
    m_createBox->lineEdit()->setAccessibleName(createLabel);
}

int SelectInput::indexOfValue(const QString &value) const
{
    for (int i = 0; i < m_options.size(); ++i) {
        if (m_options.at(i).value == value)
            return i;
    }
    return -1;
}

QString SelectInput::currentLabel() const
{
    const int i = indexOfValue(m_value);
    return i >= 0 ? m_options.at(i).label : QString();
}

// The longest label, held between 120 and 260 px, plus 44 px for margins, gap and chevron. A
// longest label of 300 px gives 260 + 44 = 304, and paintEvent elides what does not fit.
QSize SelectInput::sizeHint() const
{
    const QFontMetrics fm(Theme::font());
    int w = 120;
    for (const SelectOption &o : m_options)
        w = qMax(w, fm.horizontalAdvance(o.label));
    return { qMin(w, 260) + 10 + 8 + 16 + 10, Theme::hMd };
}

bool SelectInput::isListOpen() const
{
    return m_popover && m_popover->isOpen();
}

// Row numbers equal indexes in m_options, and the create entry follows at index m_options.size().
// choose relies on this order, so an extra row must not be put in between.
void SelectInput::fillList()
{
    QList<PopupItem> items;
    for (const SelectOption &o : std::as_const(m_options)) {
        PopupItem item;
        item.text = o.label;
        item.checkable = true;
        item.checked = o.value == m_value;
        item.enabled = !o.disabled;
        items << item;
    }
    if (m_create) {
        PopupItem create;
        create.text = m_createLabel;
        create.iconName = QStringLiteral("plus");
        create.tone = Token::Accent;
        create.separatorAbove = true;
        items << create;
    }
    m_list->setItems(items);
    // The list starts on the chosen option.
    const int chosen = indexOfValue(m_value);
    // A disabled option can still be the current value: it keeps its check mark but is not
    // highlighted from here.
    if (chosen >= 0 && !m_options.at(chosen).disabled)
        m_list->setHighlighted(chosen);
}

void SelectInput::openList()
{
    if (m_createMode || isListOpen())
        return;
    if (!m_popover) {
        m_popover = new Popover(this);
        m_popover->setObjectName(QStringLiteral("selectList"));
        m_popover->setPlacement(4, Popover::Align::Start);
        m_popover->setMatchAnchorWidth(true);
        m_popover->setMaximumPanelHeight(320);
        m_list = new PopupList(m_popover);
        m_list->setAccessibleName(QStringLiteral("listbox"));
        m_list->setMinimumWidth(160);
        m_popover->contentLayout()->addWidget(m_list);
        connect(
            m_list, &PopupList::activated, this, [this](const QModelIndex &index) { choose(index.row()); });
        // Cleanup hangs on the popover's closed signal, so it also runs when the popover closes
        // without closeList.
        connect(m_popover, &Popover::closed, this, [this] {
            m_ring->setForced(false);
            setProperty("open", false);
            update();
            // Focus is taken back only from the list. If it has already moved to another widget,
            // it stays there.
            if (m_list->hasFocus())
                setFocus(Qt::OtherFocusReason);
        });
    }
    // Refilled on each opening, because setValue leaves the list's check marks untouched.
    fillList();
    setProperty("open", true);
    m_ring->setForced(true);
    m_popover->open();
    // The keyboard now belongs to the list, so arrow keys move its highlight and not this control.
    m_list->setFocus(Qt::OtherFocusReason);
    // Now that the list has its height, the chosen option is scrolled into view.
    if (m_list->highlighted() >= 0)
        m_list->setHighlighted(m_list->highlighted());
    update();
}

void SelectInput::closeList()
{
    if (m_popover)
        m_popover->close();
}

void SelectInput::choose(int index)
{
    // One past the last option is the create entry, tested first because m_options has no element
    // there. With four options, rows 0 to 3 choose and row 4 starts creating.
    if (index == m_options.size()) {
        closeList();
        startCreate();
        return;
    }
    if (index < 0 || index > m_options.size() || m_options.at(index).disabled)
        return;
    const QString value = m_options.at(index).value;
    m_value = value;
    closeList();
    setFocus(Qt::OtherFocusReason);
    update();
    // Emitted last, with the value stored and the list closed, and also when the chosen option was
    // already the current one.
    Q_EMIT valueChanged(value);
}

void SelectInput::startCreate()
{
    if (!m_create)
        return;
    m_createMode = true;
    m_createBox->setText(QString());
    m_stack->setCurrentWidget(m_createBox);
    // While the box is shown, focus given to the control goes on to the box.
    setFocusProxy(m_createBox);
    m_createBox->setFocus(Qt::OtherFocusReason);
    update();
}

// Returns to the painted page and discards the typed text. Focus comes back to the control on
// request or if the box still had it; otherwise it stays where the user went.
void SelectInput::leaveCreate(bool refocus)
{
    // Cleared before the page switch: hiding the box can make it lose focus, and the event filter
    // would take that for another commit.
    m_createMode = false;
    setFocusProxy(nullptr);
    // Must be read before the switch, which hides the box and takes its focus away.
    const bool hadFocus = m_createBox->lineEdit()->hasFocus();
    m_stack->setCurrentWidget(m_button);
    m_createBox->setText(QString());
    if (refocus || hadFocus)
        setFocus(Qt::OtherFocusReason);
    update();
}

void SelectInput::commitCreate()
{
    // A commit still waiting for its answer swallows the next one (the focus loss after Enter).
    if (!m_createMode || m_committing)
        return;
    const QString name = m_createBox->text().trimmed();
    if (name.isEmpty()) {
        // After Enter the box still has focus and the control takes it over; after a focus loss
        // the control does not pull it back.
        leaveCreate(m_createBox->lineEdit()->hasFocus());
        return;
    }
    // Both are set before the handler runs, since it may call done before returning.
    m_committing = true;
    const quint64 id = ++m_commitId;
    QPointer<SelectInput> guard(this);
    m_create(name, [guard, id](std::optional<QString> created) {
        // An answer counts once, and only for the commit that asked. If commit 1 is waiting and
        // Escape raises m_commitId to 2, the answer carrying id 1 is dropped. The guard covers a
        // control deleted in the meantime.
        if (!guard || guard->m_commitId != id || !guard->m_committing)
            return;
        // Released on failure too, so the next Enter can start a new commit.
        guard->m_committing = false;
        if (!created) // failure: stay with the typed text so the user can retry or press Escape
            return;
        // The label comes from m_options, so the placeholder shows until setOptions supplies an
        // option with this value.
        guard->m_value = *created;
        guard->leaveCreate(false);
        Q_EMIT guard->valueChanged(*created);
    });
}

void SelectInput::paintEvent(QPaintEvent *)
{
    if (m_createMode)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        p.setOpacity(0.6);
    // An open list holds the keyboard focus, so the accent border has to be kept by the second
    // test.
    const bool active = hasFocus() || isListOpen();
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setBrush(Theme::color(Token::Surface));
    p.setPen(QPen(Theme::color(active ? Token::Accent : Token::BorderStrong), 1));
    p.drawRoundedRect(r, Theme::radiusSm, Theme::radiusSm);

    const QString label = currentLabel();
    const bool empty = label.isEmpty();
    const QFont f = Theme::font();
    const QFontMetrics fm(f);
    p.setFont(f);
    p.setPen(Theme::color(empty ? Token::Muted : Token::Text));
    // Leaves 10 px on the left and 34 px on the right for gap, chevron and margin, the same 44 px
    // that sizeHint adds.
    const QRect textRect = rect().adjusted(10, 0, -(10 + 16 + 8), 0);
    p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
        fm.elidedText(empty ? m_placeholder : label, Qt::ElideRight, textRect.width()));
    Icon::paint(p, QRectF(width() - 10 - 16, 0, 16, height()), QStringLiteral("chevron-down"), 16,
        Theme::color(Token::Muted));
}

void SelectInput::mousePressEvent(QMouseEvent *event)
{
    if (m_createMode)
        return QWidget::mousePressEvent(event);
    setFocus(Qt::MouseFocusReason);
    if (isListOpen())
        closeList();
    else
        openList();
    event->accept();
}

void SelectInput::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Down:
    case Qt::Key_Up:
        // Keys that open the list stop here; in create mode they go on to the default handling.
        if (!m_createMode) {
            openList();
            return;
        }
        break;
    default:
        break;
    }
    QWidget::keyPressEvent(event);
}

// Watches the create box's line edit. Enter and Escape are swallowed, while a focus loss is acted
// on and still delivered, so the line edit can finish its own handling.
bool SelectInput::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_createBox->lineEdit()) {
        if (event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                // Consumed here, so the surrounding form is not submitted.
                commitCreate();
                return true;
            }
            if (key->key() == Qt::Key_Escape) {
                if (m_createMode) {
                    // Drops the wait as well as the answer; otherwise m_committing would stay set
                    // and block commits in the next round of creating.
                    m_committing = false;
                    ++m_commitId; // an answer still on its way no longer applies
                    leaveCreate(true);
                }
                return true;
            }
        } else if (event->type() == QEvent::FocusOut && m_createMode) {
            // Reached after Enter as well if focus then moves away; m_committing stops a second
            // request while the first is waiting.
            commitCreate();
        }
    }
    return QWidget::eventFilter(watched, event);
}
