#pragma once

#include "core/scanning/scan_burst.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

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
// property "scanField"), password fields (password tools type in bursts too) unless they carry the
// property "scanGuarded", multi-line text, open
// selection lists and menus, and other windows. It listens while its owner is shown, and ends with its
// owner.
//
// A burst inside an open dialog layer of the window (a widget or ancestor with the property "dialog")
// is taken back and its Enter kept all the same, but the code belongs to that layer, not to the
// owner: a field with the property "codeField" (a barcode box) receives it as its text; otherwise the
// nearest code sink set on the field or one of its ancestors within the layer gets it; a layer
// without one gets nothing, and a toast says the code was not taken.
class ScanListener : public QObject {
    Q_OBJECT
public:
    // Where a dialog sends a scanner's code typed into one of its fields.
    using CodeSink = std::function<void(const QString &code)>;

    explicit ScanListener(QWidget *owner);
    ~ScanListener() override;

    // Makes widget (a dialog or a part of it) take the codes of bursts typed inside it; an empty sink
    // removes it. The sink ends with the widget.
    static void setCodeSink(QWidget *widget, CodeSink sink);

    // A listener of last resort for its window: it stays quiet while another listener of the window
    // listens (a screen's own decides), and takes a burst back where none does.
    void setFallback(bool fallback) { m_fallback = fallback; }

Q_SIGNALS:
    void codeScanned(const QString &code);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool handleKeyPress(QWidget *target, QKeyEvent *event);
    bool isIgnored(QWidget *target) const;
    bool listensIn(const QWidget *window) const;
    void restoreTarget();
    void deliver(const QString &code, QWidget *target);

    QPointer<QWidget> m_owner;
    bool m_fallback = false;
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
