#pragma once

#include <QWidget>

class QStackedWidget;
class TabPanel;

// A tab strip above the panel of the active tab. The caller adds one TabPanel per tab.
class Tabs : public QWidget {
    Q_OBJECT
public:
    explicit Tabs(QWidget *parent = nullptr);

    // Adds a tab with its panel (created when none is given); returns the panel.
    TabPanel *addTab(const QString &value, const QString &label, TabPanel *panel = nullptr);
    TabPanel *panel(const QString &value) const;
    // Programmatic: no valueChanged.
    void setValue(const QString &value);
    QString value() const { return m_value; }
    QWidget *strip() const { return m_strip; }
    // Where the tab at index sits in the strip.
    QRect tabRect(int index) const;

Q_SIGNALS:
    void valueChanged(const QString &value);

private:
    friend class TabStrip;
    struct Tab {
        QString value;
        QString label;
        TabPanel *panel;
    };
    void activate(int index, bool notify);

    QList<Tab> m_tabs;
    QString m_value;
    QWidget *m_strip;
    QStackedWidget *m_stack;
};
