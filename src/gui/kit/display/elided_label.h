#pragma once

#include <QLabel>

// A one-line label that, when its text does not fit, ends it with "…" rather than cutting it off,
// and then shows the whole text as a tooltip while the pointer rests on it. text() stays the whole text.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget *parent = nullptr);

    // What is drawn at the current width.
    QString shownText() const;
    // Where the text gives way: at its end (the default), or in its middle for a file's path, whose
    // folder matters less than the name at its end.
    void setElideMode(Qt::TextElideMode mode);

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void updateTooltip();

    QString m_tooltipText;
    Qt::TextElideMode m_mode = Qt::ElideRight;
};
