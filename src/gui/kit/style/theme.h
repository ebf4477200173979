#pragma once

#include <QColor>
#include <QFont>
#include <QObject>
#include <QPalette>

#include <optional>

enum class ColorScheme { Light, Dark };

// The colour tokens. Every colour the interface paints comes from one of these; the values live in one
// table in theme.cpp with a light and a dark column.
enum class Token {
    Bg,
    Surface,
    Surface2,
    Hover,
    Text,
    Muted,
    Border,
    BorderStrong,
    Accent,
    AccentSoft,
    AccentText,
    Danger,
    Warn,
    WarnSoft,
    Shadow, // small card shadow (fully transparent in dark)
    ShadowLg, // dialogs, drawers, popovers, tooltips
    ModalDim, // what a modal lays over the window
    DrawerDim, // the lighter veil behind a drawer
    KeyCapOnPrimaryEdge, // key cap frame inside a filled button
    TourVeil, // what the tour lays over the window around its highlight
    Count
};

// The look shared by every screen: colour tokens in two schemes, sizes, fonts, and the application style
// sheet generated from them. The scheme follows the system's light or dark appearance (read from the
// application palette) and switches live; tests may force either one, and the environment variable
// QELBO_SCHEME=dark|light pins one for the whole run. A pinned scheme sets its palette() as the
// application palette too, and following the system again gives the system's palette back.
// The three control heights every sized kit control shares.
enum class ControlSize { Sm, Md, Lg };

class Theme : public QObject {
    Q_OBJECT
public:
    // Sizes shared by both schemes.
    static constexpr int radius = 10;
    static constexpr int radiusSm = 8;
    static constexpr int radiusDialog = 14;
    static constexpr int hSm = 30;
    static constexpr int hMd = 36;
    static constexpr int hLg = 46;
    static constexpr int controlHeight(ControlSize size)
    {
        return size == ControlSize::Sm ? hSm : size == ControlSize::Lg ? hLg : hMd;
    }
    // The spacing tokens: every gap and margin between the parts of a screen is one of these steps or
    // none, smallest first. gap, the step between the parts of a card, a form or a column, is the
    // middle one; the names around it say only larger or smaller, so a step can move in one place.
    static constexpr int gap3xs = 2; // a caption and the figure under it
    static constexpr int gap2xs = 4; // chips in a row; the room around a progress line
    static constexpr int gapXs = 6; // the rows of a short list
    static constexpr int gapSm = 8; // controls side by side
    static constexpr int gapMd = 10; // cards stacked in a drawer, the rows of a settings form
    static constexpr int gap = 12;
    static constexpr int gapLg = 14; // inside a panel's frame
    static constexpr int gapXl = 16; // between cards and the sections of a page
    static constexpr int gap2xl = 18; // under a page's head
    static constexpr int gap3xl = 20; // between a page's columns, a popover's sides
    static constexpr int gap4xl = 24; // between the columns of a form
    static constexpr int textPx = 14;
    static constexpr int smallPx = 12;

    // The one theme. The first call installs the fonts, the style sheet and the listener for system
    // appearance changes on the running application.
    static Theme *instance();

    // Shorthands for instance()->...
    static QColor color(Token token) { return instance()->tokenColor(token); }
    static bool dark() { return instance()->scheme() == ColorScheme::Dark; }

    ColorScheme scheme() const { return m_scheme; }
    QColor tokenColor(Token token) const;
    static QColor tokenColor(Token token, ColorScheme scheme);
    static const char *tokenName(Token token);

    // Tests and the gallery pin a scheme; std::nullopt follows the system again.
    void forceScheme(std::optional<ColorScheme> scheme);

    // The whole application style sheet for the current scheme.
    QString styleSheet() const;
    // The tokens as a palette. Qt's own dialogs (the file choosers) draw their combo boxes, buttons
    // and popups with the application palette, which the style sheet reaches only in part; while a
    // scheme is pinned this is the application palette, so a scheme pinned against the system's does
    // not leave them light on a dark window or the other way round.
    QPalette palette() const;

    // Fonts. The interface font at 14 px unless told otherwise; weights on the 100..900 scale.
    static QFont font(int pixelSize = textPx, int weight = 400);
    // For numbers in tables, totals and quantity inputs: equal-width digits.
    static QFont numberFont(int pixelSize = textPx, int weight = 400);
    static QFont monoFont(int pixelSize = 11);
    static QFont pageTitleFont();
    static QFont sectionTitleFont();
    static QFont smallFont(int weight = 400);
    static QFont labelFont();
    // 30 px bold figures; inDrawer gives the 22 px form used in drawer footers.
    static QFont largeTotalFont(bool inDrawer = false);

    // True when every digit of the font has the same advance.
    static bool hasTabularDigits(const QFont &font);

Q_SIGNALS:
    // The scheme changed; widgets that paint themselves repaint, others are restyled already.
    void changed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Theme();
    ColorScheme systemScheme() const;
    void apply();
    void applyPalette();

    ColorScheme m_scheme = ColorScheme::Light;
    std::optional<ColorScheme> m_forced;
    bool m_applying = false;
    bool m_paletteSet = false; // the application palette is the theme's, not the system's
};
