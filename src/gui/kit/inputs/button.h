#pragma once

#include "gui/kit/style/theme.h"

#include <QPushButton>
#include <QStringList>

class QVariantAnimation;
class FocusRing;

// The push button of every screen. It never acts as a dialog's default button, so Enter in a text box
// does not press it; a click does, as does Space or Enter while it has the focus.
class Button : public QPushButton {
    Q_OBJECT
public:
    enum class Variant { Primary, Secondary, Ghost, Danger, Link };
    using Size = ControlSize;

    explicit Button(const QString &text = {}, QWidget *parent = nullptr);
    Button(Variant variant, const QString &text, QWidget *parent = nullptr);

    void setVariant(Variant variant);
    Variant variant() const { return m_variant; }
    void setSize(Size size);
    Size size() const { return m_size; }

    // A line icon by name; iconPx 0 picks the size's default (14, 16, 18).
    void setIconName(const QString &name, int iconPx = 0);
    QString iconName() const { return m_iconName; }
    // Square, icon alone; give it an accessible name.
    void setIconOnly(bool iconOnly);
    bool iconOnly() const { return m_iconOnly; }
    // Takes the full width of its container.
    void setBlock(bool block);
    // The toggle look (a filter switch that is on); reported to assistive technology as checked.
    // Only the caller changes it: a click does not.
    void setPressed(bool pressed);
    bool isPressedState() const { return isChecked(); }
    // Key caps after the text, e.g. {"Ctrl+", "N"} or {"/"}.
    void setKeyHint(const QStringList &keys);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void nextCheckState() override;
    bool hitButton(const QPoint &pos) const override;

private:
    void init();
    void relayout();
    int controlHeight() const;
    int padding() const;
    int iconPx() const;
    QFont textFont() const;
    int textWidth() const;
    QColor textColor(bool hovered) const;
    QColor fillColor(bool hovered) const;
    QColor frameColor() const;
    void animateHover(bool on);

    Variant m_variant = Variant::Secondary;
    Size m_size = Size::Md;
    QString m_iconName;
    int m_iconPx = 0;
    bool m_iconOnly = false;
    bool m_block = false;
    bool m_hovered = false;
    qreal m_hoverAmount = 0; // 0..1, animated
    QStringList m_keys;
    QVariantAnimation *m_hoverAnim = nullptr;
    FocusRing *m_ring = nullptr;
};
