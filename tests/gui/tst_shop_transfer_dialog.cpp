// The dialog that moves a till's shop onto the database server: the copy runs beside the window,
// which keeps answering while the server holds the copy up; progress is shown, then the outcome;
// a server that already holds a shop is refused and the dialog can be closed. Pictures in both
// schemes go to settings-shots/.
#include "support/scheme_rows.h"
#include "support/test_engine.h"

#include "core/base/texts.h"
#include "core/demo/demo_shop.h"
#include "core/storage/host_database.h"
#include "core/storage/server_backup.h"
#include "core/storage/server_database.h"
#include "core/storage/storage.h"
#include "gui/kit/display/data_table.h"
#include "gui/kit/inputs/button.h"
#include "gui/settings/backups_panel.h"
#include "gui/settings/shop_transfer_dialog.h"

#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

using namespace Qt::StringLiterals;

// Drives the transfer dialog against a scratch server database, once with the copy held up by a
// lock and once with a product already on the server, then checks the backups panel in its server
// mode. The demo shop file is filled once and serves as the source of the copies, while init()
// makes a new scratch for each test function and each data row. openDialog() joins the file and
// the scratch, and the tests then follow the dialog's stage and its finished signal. The window is
// destroyed before the scratch, because what it shows works over the scratch's connection.
class TestShopTransferDialog : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<testEngine::ServerScratch> m_scratch;

    QString filePath() const { return m_dir.filePath(u"qelbo.db"_s); }

    // Needs the scratch made by init(). QDialog::open() returns at once, unlike exec(), so the
    // test can go on while the dialog is up. The QPointer turns null when the dialog is deleted,
    // which is how the tests see that it has closed.
    QPointer<ShopTransferDialog> openDialog()
    {
        m_window = std::make_unique<QWidget>();
        m_window->resize(900, 620);
        m_window->show();
        auto *dialog = new ShopTransferDialog(
            m_window.get(), ShopTransferDialog::Direction::ToServer, filePath(), m_scratch->connection());
        dialog->open();
        return dialog;
    }

private Q_SLOTS:
    void initTestCase()
    {
        auto file = HostDatabase::open(filePath());
        DemoShopOptions o;
        // The count is compared with the server's variants after the copy.
        o.variants = 600;
        o.days = 10;
        o.end = QDateTime(QDate(2025, 3, 12), QTime(22, 0));
        DemoShop(o).fill(*file);
    }
    void init() { m_scratch = std::make_unique<testEngine::ServerScratch>(); }
    void cleanup()
    {
        m_window.reset();
        m_scratch.reset();
    }

    void showsProgressWhileTheWindowAnswers()
    {
        // Another session holds the last table the copy writes: the copy waits on it, and the
        // window must go on answering meanwhile.
        auto holder = ServerDatabase::open(m_scratch->connection(), {});
        // In this mode other sessions can still read the table but their writes wait. The lock
        // lasts as long as the transaction, so holder has to stay open until the ROLLBACK below.
        holder->executeScript("BEGIN; LOCK TABLE stock_live IN EXCLUSIVE MODE");

        QPointer<ShopTransferDialog> dialog = openDialog();
        QSignalSpy progressed(dialog.data(), &ShopTransferDialog::progressed);
        QSignalSpy finished(dialog.data(), &ShopTransferDialog::finished);
        QCOMPARE(dialog->stage(), ShopTransferDialog::Stage::Ready);
        QTest::mouseClick(dialog->startButton(), Qt::LeftButton);
        // Checked without waiting: the click itself must change the stage, before the event loop
        // runs again.
        QCOMPARE(dialog->stage(), ShopTransferDialog::Stage::Running);
        QVERIFY(!dialog->closeButton()->isEnabled());

        // Once the status names the locked table, the copy has reached the point it cannot pass,
        // so the checks below do not race against its end.
        QTRY_VERIFY(dialog->statusLabel()->text().contains(texts::shopTransfer::tableTitle(u"stock_live"_s)));
        int ticks = 0;
        QTimer timer;
        connect(&timer, &QTimer::timeout, this, [&ticks] { ++ticks; });
        timer.start(10);
        // The timer belongs to the window's thread, so ten ticks can arrive only if the event loop
        // keeps turning while the copy waits.
        QTRY_VERIFY(ticks >= 10);
        QCOMPARE(dialog->stage(), ShopTransferDialog::Stage::Running);
        QVERIFY(progressed.size() > 2);
        QVERIFY(dialog->progressBar()->isVisible());
        QVERIFY(dialog->progressBar()->value() > 0);
        // Escape does not close it while it copies.
        QTest::keyClick(dialog.data(), Qt::Key_Escape);
        // Gives a close and its deferred deletion time to happen; had Escape worked, the pointer
        // checked next would be null.
        QTest::qWait(50);
        QVERIFY(dialog);
        QVERIFY(
            schemeRows::shootBoth(m_window.get(), "QELBO_SETTINGS_SHOTS", u"shop_transfer_running"_s, 250));

        // Ends the transaction and with it the lock, so the waiting copy can finish.
        holder->executeScript("ROLLBACK");
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 60000);
        QCOMPARE(finished.first().at(0).toBool(), true);
        QCOMPARE(dialog->stage(), ShopTransferDialog::Stage::Done);
        QVERIFY(dialog->closeButton()->isEnabled());
        QVERIFY(!dialog->startButton()->isVisible());
        QVERIFY(schemeRows::shootBoth(m_window.get(), "QELBO_SETTINGS_SHOTS", u"shop_transfer_done"_s, 250));

        // Counts over a connection of its own, so the result does not rest on what the dialog
        // reports.
        auto server = ServerDatabase::open(m_scratch->connection(), {});
        QCOMPARE(server->select(u"SELECT COUNT(*) FROM variants"_s).first().at(0).toLongLong(), 600);
        QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
        QTRY_VERIFY(!dialog);
    }

    void serverHoldingAShopIsRefused()
    {
        {
            // The inner block closes this connection before the dialog starts its copy.
            auto server = ServerDatabase::open(m_scratch->connection(), {});
            // A single product is enough for the server to count as holding a shop.
            server->execute(u"INSERT INTO products (title) VALUES ('Книга')"_s);
        }
        QPointer<ShopTransferDialog> dialog = openDialog();
        QSignalSpy finished(dialog.data(), &ShopTransferDialog::finished);
        dialog->start();
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 30000);
        QCOMPARE(finished.first().at(0).toBool(), false);
        QCOMPARE(dialog->stage(), ShopTransferDialog::Stage::Failed);
        QCOMPARE(dialog->statusLabel()->text(), texts::shopTransfer::serverHoldsShop());
        QVERIFY(dialog->closeButton()->isEnabled());
        QVERIFY(
            schemeRows::shootBoth(m_window.get(), "QELBO_SETTINGS_SHOTS", u"shop_transfer_refused"_s, 250));
        // Escape is refused while the copy runs, but after a failure it closes the dialog, which
        // then deletes itself.
        QTest::keyClick(dialog.data(), Qt::Key_Escape);
        QTRY_VERIFY(!dialog);
    }

    // On the server the backups tab offers the server's dumps where the tools are installed, and
    // else says that the server keeps its own copies, offering nothing.
    void backupsTabOnTheServer_data()
    {
        QTest::addColumn<bool>("tools");
        QTest::newRow("with pg_dump") << true;
        QTest::newRow("without pg_dump") << false;
    }
    void backupsTabOnTheServer()
    {
        QFETCH(bool, tools);
        // Skips this data row alone; the row without the tools needs nothing installed and runs
        // everywhere.
        if (tools && !serverBackup::available())
            QSKIP("pg_dump is not installed here");
        if (!tools)
            serverBackup::setToolFolderForTesting(QString());
        const QString connection = m_scratch->connection();
        Storage storage([connection] { return ServerDatabase::open(connection); });
        m_window = std::make_unique<QWidget>();
        m_window->resize(720, 360);
        auto *layout = new QVBoxLayout(m_window.get());
        const QString folder = m_dir.filePath(u"backups"_s);
        auto *panel = new BackupsPanel(&storage, folder, m_window.get());
        layout->addWidget(panel);
        layout->addStretch(1);
        panel->useServer(connection);
        m_window->show();
        // The note is shown in both rows and only its text differs. isVisible() is true only
        // inside a shown window, so these checks come after show().
        QVERIFY(panel->serverNote()->isVisible());
        QCOMPARE(panel->createButton()->isVisible(), tools);
        QCOMPARE(panel->serverNote()->text() == texts::shopTransfer::serverOwnBackups(), !tools);
        QVERIFY(!panel->table()->isVisible());
        QVERIFY(schemeRows::shootBoth(m_window.get(), "QELBO_SETTINGS_SHOTS",
            tools ? u"server_backups_dumps"_s : u"server_backups_own"_s, 250));
        if (tools) {
            QTest::mouseClick(panel->createButton(), Qt::LeftButton);
            // Waits for both signs, since a dump can be listed in the folder while the work is
            // still going on; the button is enabled again once it is over.
            QTRY_VERIFY_WITH_TIMEOUT(!QDir(folder).entryList({ u"*.dump"_s }, QDir::Files).isEmpty()
                    && panel->createButton()->isEnabled(),
                30000);
        }
        // The setting outlives this function, so it is lifted for whatever runs next.
        serverBackup::setToolFolderForTesting(std::nullopt);
        // The panel points at the local storage, which is gone when this function returns. Leaving
        // the window to cleanup() would destroy the panel after its storage.
        m_window.reset();
    }
};

QTEST_MAIN(TestShopTransferDialog)
#include "tst_shop_transfer_dialog.moc"
