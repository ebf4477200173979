#pragma once

#include <QWidget>

// The content of one tab of a Tabs strip, named by the tab's value.
class TabPanel : public QWidget {
    Q_OBJECT
public:
    explicit TabPanel(const QString &value, QWidget *parent = nullptr);
    QString value() const { return m_value; }

private:
    QString m_value;
};
