#pragma once

#include "gui/shell/page_context.h"
#include "gui/stocktake/count_view.h"

#include "core/storage/catalogue_repository.h"
#include "core/storage/stocktake_repository.h"
#include "core/storage/storage.h"

#include <QPointer>
#include <QWidget>

class Button;
class CountsModel;
class DataTable;
class EmptyState;
class SegmentedControl;
class SelectInput;
class QStackedLayout;

// «Инвентаризация»: the counts, the latest first, and one count opened from them. The owner starts a
// count of the whole shop, of one category or of only what gets scanned, and sees every count,
// posted ones included; a cashier sees the open counts only, to count in them.
class StocktakePage : public QWidget {
    Q_OBJECT
public:
    explicit StocktakePage(const PageContext &context, QWidget *parent = nullptr);

    DataTable *table() const { return m_table; }
    CountsModel *model() const { return m_model; }
    Button *startButton() const { return m_start; }
    SegmentedControl *scopeChoice() const { return m_scope; }
    SelectInput *categoryChoice() const { return m_category; }
    CountView *countView() const { return m_view; }
    bool showsEmptyState() const;
    void openCount(qint64 countId);

Q_SIGNALS:
    void loaded();
    void countOpened(qint64 countId);

private:
    struct Choices {
        QList<CountHeader> counts;
        QList<CategoryRow> categories;
    };
    void load();
    void apply(const Choices &choices);
    void start();
    void showList();

    PageContext m_context;
    LoadTicket m_ticket;
    QStackedLayout *m_pages = nullptr;
    QWidget *m_listPane = nullptr;
    QStackedLayout *m_stack = nullptr;
    SegmentedControl *m_scope = nullptr;
    SelectInput *m_category = nullptr;
    Button *m_start = nullptr;
    DataTable *m_table = nullptr;
    CountsModel *m_model = nullptr;
    EmptyState *m_empty = nullptr;
    QPointer<CountView> m_view;
};
