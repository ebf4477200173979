#include "gui/kit/style/theme.h"

#include <QApplication>
#include <QEvent>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPalette>

#include <array>

namespace {

struct TokenValue {
    Token token;
    const char *name;
    QRgb light; // #AARRGGBB
    QRgb dark;
};

// The one colour table of the application. Nothing else in the code base spells a colour.
constexpr std::array<TokenValue, int(Token::Count)> kTokens { {
    { Token::Bg, "bg", 0xfff4f5f7, 0xff111318 },
    { Token::Surface, "surface", 0xffffffff, 0xff1a1d24 },
    { Token::Surface2, "surface-2", 0xfff7f8fa, 0xff20242c },
    { Token::Hover, "hover", 0xfff0f2f5, 0xff262b34 },
    { Token::Text, "text", 0xff171a21, 0xffe8eaee },
    { Token::Muted, "muted", 0xff6a7282, 0xff949bab },
    { Token::Border, "border", 0xffe3e6eb, 0xff2c313b },
    { Token::BorderStrong, "border-strong", 0xffd0d5dd, 0xff3a404c },
    { Token::Accent, "accent", 0xff2f6fed, 0xff5b8def },
    { Token::AccentSoft, "accent-soft", 0xffe9f0fe, 0xff1f2b45 },
    { Token::AccentText, "accent-text", 0xffffffff, 0xffffffff },
    { Token::Danger, "danger", 0xffd92d20, 0xfff97066 },
    { Token::Warn, "warn", 0xffb54708, 0xfffdb022 },
    { Token::WarnSoft, "warn-soft", 0xfffef4e6, 0xff3a2a12 },
    // #101828 at 5 %; none in dark.
    { Token::Shadow, "shadow", 0x0d101828, 0x00000000 },
    // #101828 at 14 %; black at 50 % in dark.
    { Token::ShadowLg, "shadow-lg", 0x24101828, 0x80000000 },
    // #101828 at 30 % in both schemes.
    { Token::ModalDim, "modal-dim", 0x4d101828, 0x4d101828 },
    // #101828 at 16 %; in dark, where that tint barely differs from the window, black at 45 %.
    { Token::DrawerDim, "drawer-dim", 0x29101828, 0x73000000 },
    // White at 40 %.
    { Token::KeyCapOnPrimaryEdge, "key-cap-on-primary-edge", 0x66ffffff, 0x66ffffff },
    // Black at 45 %; in dark the window is nearly black already, so the veil goes to 72 % for the
    // highlighted control to stand out from it.
    { Token::TourVeil, "tour-veil", 0x73000000, 0xb8000000 },
} };

static_assert([] {
    for (int i = 0; i < int(Token::Count); ++i) {
        if (int(kTokens[i].token) != i)
            return false;
    }
    return true;
}());

QString css(const QColor &c)
{
    if (c.alpha() == 255)
        return c.name(QColor::HexRgb);
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

QStringList interfaceFamilies()
{
    QStringList families;
#ifdef Q_OS_MACOS
    families << QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
#endif
    families << QStringLiteral("Segoe UI Variable") << QStringLiteral("Segoe UI") << QStringLiteral("Roboto")
             << QStringLiteral("Helvetica Neue") << QStringLiteral("Noto Sans");
    const QStringList installed = QFontDatabase::families();
    QStringList present;
    for (const QString &f : families) {
        if (installed.contains(f))
            present << f;
    }
    return present;
}

} // namespace

Theme *Theme::instance()
{
    static Theme *theme = [] {
        auto *t = new Theme;
        // Lives as long as the application object, which owns it.
        t->setParent(qApp);
        return t;
    }();
    return theme;
}

Theme::Theme()
{
    QFont base = font();
    QGuiApplication::setFont(base);
    qApp->installEventFilter(this);
    // Qt 6.4 cannot read the appearance of every desktop (X11 without a platform theme, a remote
    // session), so QELBO_SCHEME=dark or light pins the scheme from the start, as forceScheme does.
    const QString pinned = qEnvironmentVariable("QELBO_SCHEME").trimmed().toLower();
    if (pinned == QLatin1String("dark"))
        m_forced = ColorScheme::Dark;
    else if (pinned == QLatin1String("light"))
        m_forced = ColorScheme::Light;
    m_scheme = m_forced.value_or(systemScheme());
    apply();
}

QColor Theme::tokenColor(Token token, ColorScheme scheme)
{
    const TokenValue &v = kTokens[size_t(token)];
    return QColor::fromRgba(scheme == ColorScheme::Dark ? v.dark : v.light);
}

QColor Theme::tokenColor(Token token) const
{
    return tokenColor(token, m_scheme);
}

const char *Theme::tokenName(Token token)
{
    return kTokens[size_t(token)].name;
}

void Theme::forceScheme(std::optional<ColorScheme> scheme)
{
    const bool wasForced = m_forced.has_value();
    m_forced = scheme;
    // The system's appearance is read from the application palette, which a pinned scheme replaced.
    if (!scheme && wasForced)
        applyPalette();
    const ColorScheme next = scheme.value_or(systemScheme());
    if (next == m_scheme && wasForced == scheme.has_value())
        return;
    m_scheme = next;
    apply();
}

ColorScheme Theme::systemScheme() const
{
    // Qt 6.4 has no colour-scheme hint; a dark window colour is what a dark system appearance gives.
    const QColor window = QGuiApplication::palette().color(QPalette::Window);
    return window.lightness() < 128 ? ColorScheme::Dark : ColorScheme::Light;
}

bool Theme::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange && !m_applying && !m_forced) {
        const ColorScheme next = systemScheme();
        if (next != m_scheme) {
            m_scheme = next;
            apply();
        }
    }
    return QObject::eventFilter(watched, event);
}

void Theme::apply()
{
    // Restyling may itself post palette events; they must not be read as a system change.
    m_applying = true;
    applyPalette();
    if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance()))
        app->setStyleSheet(styleSheet());
    m_applying = false;
    Q_EMIT changed();
}

void Theme::applyPalette()
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    const bool applying = m_applying;
    m_applying = true;
    if (m_forced) {
        // A pinned scheme, perhaps against the system's: Qt's own windows (the file choosers, their lists,
        // combo boxes and buttons, a completer's popup) draw with the application palette and the
        // per-class entries the platform adds to it, which the style sheet reaches only in part.
        // Setting the application palette drops those entries too, so none keeps the system's look.
        QApplication::setPalette(palette());
        m_paletteSet = true;
    } else if (m_paletteSet) {
        // An empty palette gives the system's back and follows the system again. The platform's
        // per-class entries stay dropped; only tests and the gallery unpin a scheme.
        QApplication::setPalette(QPalette());
        m_paletteSet = false;
    }
    m_applying = applying;
}

QFont Theme::font(int pixelSize, int weight)
{
    static const QStringList families = interfaceFamilies();
    QFont f;
    if (!families.isEmpty())
        f.setFamilies(families);
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(pixelSize);
    f.setWeight(QFont::Weight(weight));
    // Grey-scale antialiasing: subpixel colour fringes look wrong on the tinted surfaces.
    f.setStyleStrategy(QFont::StyleStrategy(QFont::PreferAntialias | QFont::NoSubpixelAntialias));
    return f;
}

QFont Theme::numberFont(int pixelSize, int weight)
{
    QFont f = font(pixelSize, weight);
    // Qt cannot switch a font to its tabular figures, so when the interface font has proportional
    // digits the numbers use a font whose default digits are tabular.
    static const bool interfaceTabular = hasTabularDigits(font());
    if (!interfaceTabular && QFontDatabase::families().contains(QStringLiteral("Noto Sans")))
        f.setFamilies({ QStringLiteral("Noto Sans") });
    return f;
}

QFont Theme::monoFont(int pixelSize)
{
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setStyleHint(QFont::Monospace);
    f.setPixelSize(pixelSize);
    f.setStyleStrategy(QFont::StyleStrategy(QFont::PreferAntialias | QFont::NoSubpixelAntialias));
    return f;
}

QFont Theme::pageTitleFont()
{
    QFont f = font(20, 650);
    f.setLetterSpacing(QFont::PercentageSpacing, 99);
    return f;
}

QFont Theme::sectionTitleFont()
{
    return font(15, 600);
}

QFont Theme::smallFont(int weight)
{
    return font(smallPx, weight);
}

QFont Theme::labelFont()
{
    return font(smallPx, 500);
}

QFont Theme::largeTotalFont(bool inDrawer)
{
    QFont f = numberFont(inDrawer ? 22 : 30, 700);
    f.setLetterSpacing(QFont::PercentageSpacing, 98);
    return f;
}

bool Theme::hasTabularDigits(const QFont &font)
{
    const QFontMetricsF fm(font);
    const qreal zero = fm.horizontalAdvance(QLatin1Char('0'));
    for (char c = '1'; c <= '9'; ++c) {
        if (!qFuzzyCompare(fm.horizontalAdvance(QLatin1Char(c)), zero))
            return false;
    }
    return true;
}

QPalette Theme::palette() const
{
    QPalette p;
    const auto set
        = [&p, this](QPalette::ColorRole role, Token token) { p.setColor(role, tokenColor(token)); };
    set(QPalette::Window, Token::Bg);
    set(QPalette::WindowText, Token::Text);
    set(QPalette::Base, Token::Surface);
    set(QPalette::AlternateBase, Token::Surface2);
    set(QPalette::Text, Token::Text);
    set(QPalette::Button, Token::Surface2);
    set(QPalette::ButtonText, Token::Text);
    set(QPalette::Highlight, Token::Accent);
    set(QPalette::HighlightedText, Token::AccentText);
    set(QPalette::PlaceholderText, Token::Muted);
    // Qt's own tooltips look like the kit's bubble: body-text colour behind, surface colour in front.
    set(QPalette::ToolTipBase, Token::Text);
    set(QPalette::ToolTipText, Token::Surface);
    set(QPalette::Link, Token::Accent);
    set(QPalette::Light, Token::Hover);
    set(QPalette::Midlight, Token::Border);
    set(QPalette::Mid, Token::BorderStrong);
    set(QPalette::Dark, Token::BorderStrong);
    for (const QPalette::ColorRole role : { QPalette::WindowText, QPalette::Text, QPalette::ButtonText })
        p.setColor(QPalette::Disabled, role, tokenColor(Token::Muted));
    return p;
}

QString Theme::styleSheet() const
{
    auto c = [this](Token t) { return css(tokenColor(t)); };
    QString s;
    // Window background and body text. Only windows get the background: plain container widgets must
    // stay transparent so that cards and panels show through them.
    s += QStringLiteral("QMainWindow, *[themeRole=\"window\"] { background: %1; }\n").arg(c(Token::Bg));
    s += QStringLiteral("QWidget { color: %1; }\n").arg(c(Token::Text));
    s += QStringLiteral("QLabel { background: transparent; }\n");
    s += QStringLiteral("QLabel[tone=\"muted\"] { color: %1; }\n").arg(c(Token::Muted));
    s += QStringLiteral("QLabel[tone=\"danger\"] { color: %1; }\n").arg(c(Token::Danger));
    s += QStringLiteral("QLabel[tone=\"warn\"] { color: %1; }\n").arg(c(Token::Warn));
    s += QStringLiteral("QLabel[tone=\"accent\"] { color: %1; }\n").arg(c(Token::Accent));

    // Text boxes outside a TextInput frame look like one; inside it they are bare.
    s += QStringLiteral(
        "QLineEdit, QPlainTextEdit, QTextEdit { background: %1; color: %2; border: 1px solid %3;"
        " border-radius: %4px; padding: 0 10px; selection-background-color: %5;"
        " selection-color: %2; }\n")
             .arg(c(Token::Surface), c(Token::Text), c(Token::BorderStrong))
             .arg(radiusSm)
             .arg(c(Token::AccentSoft));
    s += QStringLiteral("QLineEdit { min-height: %1px; }\n").arg(hMd - 2);
    s += QStringLiteral("QPlainTextEdit, QTextEdit { padding: 6px 8px; }\n");
    s += QStringLiteral("QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus { border-color: %1; }\n")
             .arg(c(Token::Accent));
    s += QStringLiteral("QLineEdit[kitInner=\"true\"] { background: transparent; border: none; padding: 0;"
                        " min-height: 0; }\n");

    // Scroll areas are see-through; the bars are thin and quiet.
    s += QStringLiteral("QAbstractScrollArea { background: transparent; border: none; }\n");
    s += QStringLiteral("QScrollArea > QWidget > QWidget { background: transparent; }\n");
    s += QStringLiteral("QScrollBar:vertical { background: transparent; width: 10px; margin: 2px; }\n"
                        "QScrollBar:horizontal { background: transparent; height: 10px; margin: 2px; }\n");
    s += QStringLiteral("QScrollBar::handle { background: %1; border-radius: 3px; min-height: 24px;"
                        " min-width: 24px; }\n"
                        "QScrollBar::handle:hover { background: %2; }\n")
             .arg(c(Token::BorderStrong), c(Token::Muted));
    s += QStringLiteral("QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }\n"
                        "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }\n");

    // Tables: a bare grid whose rows carry the lines; header cells stay on top while the body scrolls.
    s += QStringLiteral("DataTable { background: transparent; border: none; gridline-color: transparent;"
                        " selection-background-color: %1; selection-color: %2; outline: 0; }\n")
             .arg(c(Token::AccentSoft), c(Token::Text));
    // The delegate paints row fills (hover, selection) and the lines between rows; cells keep only
    // their side padding here.
    s += QStringLiteral("DataTable::item { padding: 0 12px; border: none; background: transparent; }\n");
    s += QStringLiteral(
        "DataTable QHeaderView::section { background: %1; color: %2; border: none;"
        " border-bottom: 1px solid %3; padding: 0 12px; font-size: 12px; font-weight: 500; }\n")
             .arg(c(Token::Surface2), c(Token::Muted), c(Token::Border));
    s += QStringLiteral("DataTable QTableCornerButton::section { background: %1; border: none; }\n")
             .arg(c(Token::Surface2));
    // Headers of Qt's own lists (the file dialog's): the see-through scroll areas above would leave
    // their sections unpainted, black behind the text in either scheme.
    s += QStringLiteral("QHeaderView { background: %1; border: none; }\n"
                        "QHeaderView::section { background: %1; color: %2; border: none;"
                        " border-bottom: 1px solid %3; padding: 2px 6px; }\n")
             .arg(c(Token::Surface2), c(Token::Muted), c(Token::Border));

    // Progress bars: a rounded track with the accent filling it.
    s += QStringLiteral("QProgressBar { border: none; border-radius: 4px; background: %1; }\n"
                        "QProgressBar::chunk { border-radius: 4px; background: %2; }\n")
             .arg(c(Token::Surface2), c(Token::Accent));

    // The date picker's calendar.
    s += QStringLiteral(
        "QCalendarWidget QWidget { background: %1; color: %2; alternate-background-color: %3; }\n"
        "QCalendarWidget QToolButton { background: transparent; border: none; padding: 4px;"
        " border-radius: 6px; color: %2; }\n"
        "QCalendarWidget QToolButton:hover { background: %4; }\n"
        "QCalendarWidget QAbstractItemView { selection-background-color: %5;"
        " selection-color: %6; outline: 0; }\n"
        "QCalendarWidget QAbstractItemView:disabled { color: %7; }\n")
             .arg(c(Token::Surface), c(Token::Text), c(Token::Surface2), c(Token::Hover), c(Token::Accent),
                 c(Token::AccentText), c(Token::Muted));
    s += QStringLiteral("QCheckBox { spacing: 8px; }\n");

    // A message box is a window of its own, painted by the system palette unless told otherwise: under
    // a scheme the system does not share (pinned with QELBO_SCHEME, or a desktop whose appearance Qt
    // cannot read) the text colour above would land on the system's background.
    s += QStringLiteral("QMessageBox { background: %1; }\n").arg(c(Token::Surface));
    s += QStringLiteral(
        "QMessageBox QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: %4px;"
        " min-height: %5px; min-width: 72px; padding: 0 16px; }\n"
        "QMessageBox QPushButton:hover { background: %6; }\n"
        "QMessageBox QPushButton:focus { border-color: %7; }\n")
             .arg(c(Token::Surface), c(Token::Text), c(Token::BorderStrong))
             .arg(radiusSm)
             .arg(hMd - 2)
             .arg(c(Token::Hover), c(Token::Accent));
    // The platform's pictures on dialog buttons (a green tick on "ОК") belong to no scheme of ours.
    s += QStringLiteral("QDialogButtonBox { dialogbuttonbox-buttons-have-icons: 0; }\n");

    // Tooltips Qt shows itself (an item's text in a list) as the kit's bubble.
    s += QStringLiteral("QToolTip { background: %1; color: %2; border: none; border-radius: 6px;"
                        " padding: 3px 7px; font-size: %3px; }\n")
             .arg(c(Token::Text), c(Token::Surface))
             .arg(smallPx);
    return s;
}
