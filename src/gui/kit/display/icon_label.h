#pragma once

#include <QWidget>

#include "gui/kit/style/theme.h"

// A line icon shown on its own, in a colour token that follows the theme.
class IconLabel : public QWidget {
    Q_OBJECT
public:
    explicit IconLabel(
        const QString &name, int px = 16, Token color = Token::Muted, QWidget *parent = nullptr);

    void setIconName(const QString &name);
    void setColorToken(Token color);
    QSize sizeHint() const override { return { m_px, m_px }; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_name;
    int m_px;
    Token m_color;
};
