// A real window for the end-to-end test of scanner bursts in fields not meant for codes: the owner's
// stock list over a qelbo.db file, with its window-wide listener, its goods receipt drawer and its
// product editor. The test script drives it with lines on standard input and types with xdotool:
//   e2e_scan_guard_window init <db>         creates the file with every migration and quits
//   e2e_scan_guard_window <db> <user id>    shows the stock list and prints "ready"; then takes:
//     receipt               opens the goods receipt ("receipt open")
//     focus receipt-qty N   opens line N's quantity box ("focused receipt-qty")
//     focus receipt-scan    the receipt's scan field ("focused receipt-scan")
//     post                  prints the screen point of "Провести приход" ("post=X,Y")
//     editor ID             opens product ID; "editor open focus=NAME" names the focused box
//     focus editor-purchase the editor's purchase price box ("focused editor-purchase")
//     quit                  prints "bye" and quits
// and reports "lines=N qty=A,B" when the delivery changes, "quick-add focus=NAME" when that dialog
// opens, "toast TEXT" for every toast, "posted N", "saved" when the editor writes, "box=TEXT" after
// each focus command (the focused box's text). It gives up after 120 seconds.

#include "core/accounts/session.h"
#include "core/storage/host_database.h"
#include "core/storage/storage.h"
#include "gui/catalogue/product_editor.h"
#include "gui/catalogue/stock_page.h"
#include "gui/kit/display/data_table.h"
#include "gui/kit/display/more_section.h"
#include "gui/kit/inputs/button.h"
#include "gui/kit/inputs/number_input.h"
#include "gui/kit/inputs/text_input.h"
#include "gui/kit/popups/toast.h"
#include "gui/kit/popups/toast_host.h"
#include "gui/receipt/receipt_drawer.h"
#include "gui/receipt/receipt_lines_model.h"
#include "gui/scanning/scan_input.h"
#include "gui/shell/page_context.h"
#include "gui/shell/router.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>
#include <unistd.h>

namespace {

void say(const QString &line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

QString focusName()
{
    QWidget *focus = QApplication::focusWidget();
    for (QWidget *w = focus; w; w = w->parentWidget()) {
        if (!w->objectName().isEmpty())
            return w->objectName();
    }
    return QStringLiteral("none");
}

QString focusText()
{
    auto *edit = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    return edit ? edit->text() : QStringLiteral("(no box)");
}

// Waits for the receipt drawer to exist, then hooks its reports once.
class Driver : public QObject {
public:
    Driver(QWidget *window, Router *router)
        : m_window(window)
        , m_router(router)
    {
        auto *toasts = ToastHost::forWindow(window);
        auto *poll = new QTimer(this);
        connect(poll, &QTimer::timeout, this, [this, toasts] {
            const QList<Toast *> all = toasts->toasts();
            for (Toast *toast : all) {
                if (!m_seenToasts.contains(toast)) {
                    m_seenToasts.append(toast);
                    say(QStringLiteral("toast ") + toast->text());
                }
            }
            hookDrawers();
        });
        poll->start(50);
    }

    void command(const QString &line)
    {
        const QStringList words = line.split(u' ', Qt::SkipEmptyParts);
        if (words.isEmpty())
            return;
        const QString &verb = words.first();
        if (verb == QLatin1String("receipt")) {
            m_router->navigate(QStringLiteral("/stock?receipt=1"));
        } else if (verb == QLatin1String("focus") && words.size() >= 2) {
            focus(words.at(1), words.value(2).toInt());
        } else if (verb == QLatin1String("post") && m_receipt) {
            Button *post = m_receipt->postButton();
            const QPoint at = post->mapToGlobal(post->rect().center());
            say(QStringLiteral("post=%1,%2").arg(at.x()).arg(at.y()));
        } else if (verb == QLatin1String("editor") && words.size() >= 2) {
            m_router->navigate(QStringLiteral("/stock?p=") + words.at(1));
            waitForEditor(0);
        } else if (verb == QLatin1String("quit")) {
            say(QStringLiteral("bye"));
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
    }

private:
    void focus(const QString &what, int line)
    {
        QLineEdit *box = nullptr;
        if (what == QLatin1String("receipt-qty") && m_receipt) {
            DataTable *table = m_receipt->table();
            const QModelIndex cell = m_receipt->lines()->index(line, ReceiptLinesModel::QtyColumn);
            table->setCurrentIndex(cell);
            table->edit(cell);
            QApplication::processEvents();
            box = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        } else if (what == QLatin1String("receipt-scan") && m_receipt) {
            m_receipt->scanInput()->focus();
            box = m_receipt->scanInput()->lineEdit();
        } else if (what == QLatin1String("editor-purchase") && m_editor) {
            m_editor->moreSection()->setOpen(true);
            box = m_editor->purchaseInput()->lineEdit();
            box->setFocus(Qt::OtherFocusReason);
        }
        QTimer::singleShot(
            300, this, [what] { say(QStringLiteral("focused %1 box=%2").arg(what, focusText())); });
        Q_UNUSED(box);
    }

    // The editor loads its product and settles its focus; then the focused box is named.
    void waitForEditor(int tries)
    {
        QTimer::singleShot(200, this, [this, tries] {
            hookDrawers();
            if (m_editor && !m_editor->entries().first().barcode.isEmpty()) {
                QTimer::singleShot(
                    600, this, [] { say(QStringLiteral("editor open focus=") + focusName()); });
                return;
            }
            if (tries < 100)
                waitForEditor(tries + 1);
        });
    }

    void hookDrawers()
    {
        if (!m_receipt) {
            if (auto *drawer = m_window->findChild<ReceiptDrawer *>()) {
                m_receipt = drawer;
                hookReceipt(drawer);
            }
        }
        if (!m_editor) {
            if (auto *editor = m_window->findChild<ProductEditor *>()) {
                m_editor = editor;
                connect(editor, &ProductEditor::saved, this, [] { say(QStringLiteral("saved")); });
            }
        }
    }

    void hookReceipt(ReceiptDrawer *drawer)
    {
        ReceiptLinesModel *lines = drawer->lines();
        auto report = [lines] {
            QStringList parts;
            for (const ReceiptDraftLine &line : lines->lines())
                parts << line.qty;
            say(QStringLiteral("lines=%1 qty=%2").arg(lines->rowCount()).arg(parts.join(u',')));
        };
        connect(lines, &QAbstractItemModel::rowsInserted, this, report);
        connect(lines, &QAbstractItemModel::dataChanged, this, report);
        connect(drawer->scanInput(), &ScanInput::codeEntered, this, [this] {
            QTimer::singleShot(300, this, [this] {
                if (m_receipt && m_receipt->quickAddDialog())
                    say(QStringLiteral("quick-add focus=") + focusName());
            });
        });
        connect(drawer, &ReceiptDrawer::posted, this,
            [](qint64 id) { say(QStringLiteral("posted %1").arg(id)); });
        QTimer::singleShot(400, this, [] { say(QStringLiteral("receipt open")); });
    }

    QWidget *m_window;
    Router *m_router;
    QPointer<ReceiptDrawer> m_receipt;
    QPointer<ProductEditor> m_editor;
    QList<QPointer<Toast>> m_seenToasts;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 3)
        return 2;
    if (qstrcmp(argv[1], "init") == 0) {
        HostDatabase::open(QString::fromLocal8Bit(argv[2]));
        return 0;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    Storage storage([path] { return HostDatabase::open(path); });
    Router router;
    router.navigate(QStringLiteral("/stock"));
    Session session;
    session.user.id = QByteArray(argv[2]).toLongLong();
    session.user.role = QStringLiteral("owner");
    session.user.display_name = QStringLiteral("Owner");

    QWidget window;
    window.setWindowTitle(QStringLiteral("qelbo-e2e-scan-guard"));
    window.resize(1280, 800);
    auto *layout = new QVBoxLayout(&window);
    auto *page = new StockPage(PageContext { &storage, &router, session }, &window);
    layout->addWidget(page);
    Driver driver(&window, &router);

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[256];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            input.setEnabled(false);
            return;
        }
        pending.append(buffer, int(n));
        int end;
        while ((end = pending.indexOf('\n')) >= 0) {
            driver.command(QString::fromUtf8(pending.left(end)).trimmed());
            pending.remove(0, end + 1);
        }
    });

    window.show();
    window.activateWindow();
    QTimer::singleShot(800, &window, [&window] {
        window.activateWindow();
        say(QStringLiteral("ready"));
    });
    QTimer::singleShot(120000, &app, [&app] {
        say(QStringLiteral("timeout"));
        app.exit(1);
    });
    return app.exec();
}
