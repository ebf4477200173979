#pragma once

#include "gui/kit/style/theme.h"

#include <QWidget>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class FocusRing;

// A single-line text box inside the kit's frame, with optional adornments before and after the text.
// The frame turns accent with a soft ring while the text has focus. Focusing the component focuses its
// text box; lineEdit() hands the box itself to screens that need it (focus on a key press, validators).
// An edit that would make the text longer than a stored text may be (a long paste) is refused with a
// toast, never cut; a screen that checks lengths itself lifts the line edit's limit.
class TextInput : public QWidget {
    Q_OBJECT
public:
    using Size = ControlSize;

    explicit TextInput(QWidget *parent = nullptr);

    QLineEdit *lineEdit() const { return m_edit; }
    QString text() const;
    void setText(const QString &text);
    void setPlaceholderText(const QString &text);
    void setSize(Size size);
    Size size() const { return m_size; }

    // Adornments, shown in muted colour. Setting one replaces the previous; nullptr removes it.
    void setLeading(QWidget *widget);
    void setTrailing(QWidget *widget);
    QWidget *leading() const { return m_leading; }
    QWidget *trailing() const { return m_trailing; }
    // Shorthands: an icon before the text, a short text or a key cap after it.
    void setLeadingIcon(const QString &name, int px = 16);
    void setTrailingText(const QString &text, int pixelSize = 13);
    void setTrailingKeyHint(const QString &key);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void textEdited(const QString &text);
    void textChanged(const QString &text);
    void returnPressed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applySize();
    void applyColors();
    int controlHeight() const;

    QLineEdit *m_edit;
    // The text as it stood before the user's latest edit, put back when that edit was too long.
    QString m_accepted;
    QHBoxLayout *m_layout;
    QWidget *m_leading = nullptr;
    QWidget *m_trailing = nullptr;
    FocusRing *m_ring;
    Size m_size = Size::Md;
};
