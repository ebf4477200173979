#pragma once

#include <QWidget>

class QGridLayout;

// Fields in 1, 2 or 3 equal columns with the standard gap; a field may span several columns.
class FormGrid : public QWidget {
    Q_OBJECT
public:
    explicit FormGrid(int columns = 1, QWidget *parent = nullptr);

    // Places the widget in the next free cell, spanning span columns (at most the grid's count).
    void addField(QWidget *field, int span = 1);
    int columns() const { return m_columns; }

private:
    QGridLayout *m_grid;
    int m_columns;
    int m_row = 0;
    int m_col = 0;
};
