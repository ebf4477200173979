#pragma once

#include <QWidget>

class Button;
class QAbstractButton;
class QLabel;
class QVBoxLayout;

// The card of one tour step: progress, title, text and the row of skip, back and next.
class TourPopover : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 340;
    static constexpr int kRadius = 12;

    explicit TourPopover(QWidget *parent = nullptr);

    // current counts from 1.
    void showStep(int current, int total, const QString &title, const QString &text);
    // The button the keyboard starts on.
    QWidget *defaultFocus() const;

    QString progressText() const;
    QString titleText() const;
    QString bodyText() const;
    Button *nextButton() const { return m_next; }
    Button *prevButton() const { return m_prev; }
    QAbstractButton *skipButton() const { return m_skip; }

Q_SIGNALS:
    void nextClicked();
    void prevClicked();
    void skipClicked();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // The step's texts over a rule, then the skip, back and next buttons.
    void buildTexts(QVBoxLayout *layout);
    void buildButtons(QVBoxLayout *layout);
    void restyle();

    QLabel *m_progress;
    QLabel *m_title;
    QLabel *m_text;
    QAbstractButton *m_skip;
    Button *m_prev;
    Button *m_next;
    QWidget *m_rule;
    QString m_titlePlain;
    QString m_textPlain;
};
