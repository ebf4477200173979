#pragma once

#include "core/scanning/scan_burst.h"

#include <QObject>
#include <QPointer>
#include <QString>


class QComboBox;
class QKeyEvent;
class QLineEdit;
class QWidget;

// The window-wide ear for a hardware scanner. It sees every key press in its owner's window before the
// focused control does, recognises a scanner's burst (keys at most 35 ms apart, at least 4 characters,
// then Enter), hands the code to the callback, keeps the scanner's Enter from reaching any button or
// form, takes the burst's characters back out of the single-line field that received them, and
// announces the code with codeScanned.
//
// It stays out of the way where typing must stay typing: scan fields (a widget or ancestor with the
// property "scanField"), multi-line text, open selection lists and menus, and anything inside an open
// dialog (a QDialog or a widget or ancestor with the property "dialog"). It listens while its owner is
// shown, and ends with its owner.
class ScanListener : public QObject {
    Q_OBJECT
public:
    explicit ScanListener(QWidget *owner);
    ~ScanListener() override;

Q_SIGNALS:
    void codeScanned(const QString &code);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool handleKeyPress(QWidget *target, QKeyEvent *event);
    bool isIgnored(QWidget *target) const;
    void restoreTarget();

    QPointer<QWidget> m_owner;
    ScanBurst m_burst;
    // The field the burst began in, and what it showed then.
    QPointer<QLineEdit> m_field;
    QString m_fieldText;
    int m_fieldCursor = 0;
    QPointer<QComboBox> m_choice;
    int m_choiceIndex = -1;
    // The key press last looked at, so that its trips through parent widgets are not counted again.
    const QEvent *m_seen = nullptr;
    QPointer<QWidget> m_seenTarget;
    bool m_seenViaWindow = false;
};
