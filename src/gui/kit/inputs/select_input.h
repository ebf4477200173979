#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class Popover;
class PopupList;
class QStackedLayout;
class TextInput;
class FocusRing;

struct SelectOption {
    QString value;
    QString label;
    bool disabled = false;
};

// A drop-down choice. An option with an empty value stands for "no choice" and shows as chosen while
// the value is empty. With a create handler the list ends with an entry that swaps the control for a
// text box: Enter or leaving the box creates the typed name (once, even though Enter is followed by a
// focus loss), Escape or an empty name leaves without creating, and a failed creation keeps the text.
class SelectInput : public QWidget {
    Q_OBJECT
public:
    // done(value) reports the created entry's value; done(std::nullopt) reports a failure.
    using CreateDone = std::function<void(std::optional<QString> value)>;
    using CreateHandler = std::function<void(const QString &name, CreateDone done)>;

    explicit SelectInput(QWidget *parent = nullptr);

    void setOptions(const QList<SelectOption> &options);
    QList<SelectOption> options() const { return m_options; }
    // Programmatic: no valueChanged.
    void setValue(const QString &value);
    QString value() const { return m_value; }
    void setPlaceholderText(const QString &text);
    void setCreateHandler(const QString &createLabel, CreateHandler handler);
    // The label shown in the closed control ("" when nothing matches).
    QString currentLabel() const;

    bool isListOpen() const;
    // The list of the open control (made on first opening, null before), for tests.
    PopupList *list() const { return m_list; }
    void openList();
    void closeList();
    // Create mode and its text box, for screens and tests.
    bool isCreating() const { return m_createMode; }
    void startCreate();
    TextInput *createBox() const { return m_createBox; }

    QSize sizeHint() const override;

Q_SIGNALS:
    // The user chose (or created) a value.
    void valueChanged(const QString &value);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void choose(int index);
    void fillList();
    void commitCreate();
    void leaveCreate(bool refocus);
    int indexOfValue(const QString &value) const;

    QList<SelectOption> m_options;
    QString m_value;
    QString m_placeholder;
    QString m_createLabel;
    CreateHandler m_create;
    QWidget *m_button;
    TextInput *m_createBox;
    QStackedLayout *m_stack;
    Popover *m_popover = nullptr;
    PopupList *m_list = nullptr;
    FocusRing *m_ring = nullptr;
    bool m_createMode = false;
    bool m_committing = false;
    quint64 m_commitId = 0;
};
