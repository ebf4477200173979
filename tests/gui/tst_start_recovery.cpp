// The start on a database file that cannot be used, end to end through the start-up step: a file of
// garbage, one cut in half and one of zero bytes, each with good copies beside it (and a newer copy
// that is itself damaged). The step shows its own screen, which names the newest copy that passes
// every check with its date and contents; a restore or a new empty shop keeps the file aside, and the
// window then opens on the sign-in screen. Pictures of the screen in both schemes
// (QELBO_RECOVERY_SHOTS, else the working folder).
#include "app/main_window.h"
#include "app/start_recovery.h"
#include "core/base/app_info.h"
#include "core/base/texts.h"
#include "core/storage/auto_backup.h"
#include "core/storage/backup_folder.h"
#include "core/storage/backup_writer.h"
#include "core/storage/catalogue_repository.h"
#include "core/storage/host_database.h"
#include "core/storage/settings_repository.h"
#include "core/storage/shift_repository.h"
#include "core/storage/stock_documents.h"
#include "core/storage/storage.h"
#include "gui/kit/inputs/button.h"
#include "gui/kit/style/theme.h"
#include "support/key_input.h"
#include "support/scheme_rows.h"
#include "support/screen_reading.h"
#include "support/window_key.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Three products, two sales and a signed-in session, closed again.
void makeShop(const QString &path)
{
    auto db = HostDatabase::open(path);
    QList<qint64> variants;
    for (const QString &title : { u"Азбука"_s, u"Букварь"_s, u"Сказки"_s }) {
        ProductRecord product;
        product.title = title;
        product.variants = { VariantRecord { 0, {}, {}, {}, 100, 250 } };
        const qint64 id = saveProduct(*db, product);
        variants.append(
            db->select(u"SELECT id FROM variants WHERE product_id = ?"_s, { id }).first().at(0).toLongLong());
    }
    postReceipt(*db, { ReceiptLine { variants.at(0), 5, 100 } }, std::nullopt, QString(), std::nullopt);
    openShift(*db, 0, std::nullopt);
    postSale(*db, { SaleLine { variants.at(0), 1, 250, 0 } }, 0, std::nullopt);
    postSale(*db, { SaleLine { variants.at(0), 2, 250, 0 } }, 0, std::nullopt);
    setSetting(*db, u"session"_s, u"{\"userId\":1}"_s);
}

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Spoils the live file in the named way.
void spoil(const QString &path, const QString &how)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    if (how == u"garbage") {
        file.resize(0);
        file.write(QByteArray(40000, '\x2A'));
    } else if (how == u"half") {
        file.resize(file.size() / 2);
    } else {
        file.resize(0);
    }
}

QString shotsFolder()
{
    return qEnvironmentVariable("QELBO_RECOVERY_SHOTS", QDir::currentPath());
}

} // namespace

class TestStartRecovery : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    int m_case = 0;
    QString m_config;
    QString m_backups;
    QString m_database;

    void freshProfile()
    {
        const QString root = m_dir.filePath(u"case-%1"_s.arg(++m_case));
        m_config = root + u"/config"_s;
        m_backups = root + u"/backups"_s;
        m_database = m_config + u"/qelbo.db"_s;
        setAppConfigDirForTesting(m_config);
        BackupFolder::setDefaultPathForTesting(m_backups);
    }

private Q_SLOTS:
    void cleanupTestCase()
    {
        setAppConfigDirForTesting(QString());
        BackupFolder::setDefaultPathForTesting(QString());
    }

    // Which starts ask: a damaged file always, an empty one only beside copies, a sound one never.
    void whenTheStartAsks_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("withCopies");
        QTest::addColumn<int>("finding");
        QTest::addColumn<bool>("asks");
        const int damaged = int(StartCheck::Finding::Damaged);
        const int empty = int(StartCheck::Finding::Empty);
        QTest::newRow("sound") << u"sound"_s << true << int(StartCheck::Finding::Sound) << false;
        QTest::newRow("missing") << u"missing"_s << true << int(StartCheck::Finding::Missing) << false;
        QTest::newRow("garbage") << u"garbage"_s << false << damaged << true;
        QTest::newRow("cut in half") << u"half"_s << false << damaged << true;
        QTest::newRow("zero bytes, copies") << u"zero"_s << true << empty << true;
        QTest::newRow("zero bytes, no copies") << u"zero"_s << false << empty << false;
        QTest::newRow("no tables, copies") << u"tableless"_s << true << empty << true;
        // Held by another program: busy, not damaged; the storage says so in its own words.
        QTest::newRow("busy") << u"busy"_s << true << int(StartCheck::Finding::Sound) << false;
    }
    void whenTheStartAsks()
    {
        QFETCH(QString, how);
        QFETCH(bool, withCopies);
        QFETCH(int, finding);
        QFETCH(bool, asks);
        freshProfile();
        QDir().mkpath(m_config);
        const QString shop = m_dir.filePath(u"shop-%1.db"_s.arg(m_case));
        makeShop(shop);
        if (withCopies)
            BackupWriter::write(shop, BackupFolder(m_backups), QDateTime::currentDateTime());
        if (how != u"missing")
            QVERIFY(QFile::copy(shop, m_database));
        if (how == u"tableless") {
            // A file of the engine's that holds a header and nothing else.
            QFile::remove(m_database);
            HostDatabase::open(m_database, {});
            QVERIFY(QFileInfo(m_database).size() > 0);
        }
        if (how == u"garbage" || how == u"half" || how == u"zero")
            spoil(m_database, how);
        std::unique_ptr<HostDatabase> holder;
        if (how == u"busy") {
            holder = HostDatabase::open(m_database, {});
            holder->execute(u"PRAGMA journal_mode = DELETE"_s);
            holder->execute(u"BEGIN EXCLUSIVE"_s);
        }
        const StartCheck check = StartCheck::examine(m_database);
        QCOMPARE(int(check.finding()), finding);
        QCOMPARE(check.needsDecision(BackupFolder(m_backups).list()), asks);
    }

    void restoreOrStartEmpty_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("restore");
        QTest::newRow("garbage, restore") << u"garbage"_s << true;
        QTest::newRow("cut in half, restore") << u"half"_s << true;
        QTest::newRow("zero bytes, restore") << u"zero"_s << true;
        QTest::newRow("garbage, new shop") << u"garbage"_s << false;
    }
    void restoreOrStartEmpty()
    {
        QFETCH(QString, how);
        QFETCH(bool, restore);
        freshProfile();
        QDir().mkpath(m_config);
        makeShop(m_database);
        const BackupFolder folder(m_backups);
        const QDateTime goodAt(QDate(2026, 12, 18), QTime(20, 15));
        BackupWriter::write(m_database, folder, goodAt);
        // The newest copy is damaged itself: the offer must pass it over.
        const BackupCopy newest = BackupWriter::write(m_database, folder, goodAt.addSecs(3600));
        {
            QFile file(newest.path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            file.resize(file.size() / 2);
        }
        spoil(m_database, how);
        const QByteArray spoilt = contentOf(m_database);

        StartRecovery *seen = nullptr;
        QString offerText;
        QTimer poll;
        poll.setInterval(20);
        connect(&poll, &QTimer::timeout, this, [&] {
            for (QWidget *top : QApplication::topLevelWidgets()) {
                auto *screen = qobject_cast<StartRecovery *>(top);
                if (!screen || !screen->isVisible() || !screen->restoreButton()->isEnabled())
                    continue;
                poll.stop();
                seen = screen;
                offerText = screen->offerLabel()->text();
                if (how == u"garbage" && restore) {
                    for (const ColorScheme scheme : { ColorScheme::Light, ColorScheme::Dark }) {
                        Theme::instance()->forceScheme(scheme);
                        QTest::qWait(100);
                        screen->grab().save(
                            QDir(shotsFolder())
                                .filePath(u"start-recovery-%1.png"_s.arg(schemeRows::name(scheme))));
                    }
                    Theme::instance()->forceScheme(ColorScheme::Light);
                }
                QTest::mouseClick(
                    restore ? screen->restoreButton() : screen->newShopButton(), Qt::LeftButton);
                return;
            }
        });
        QDir().mkpath(shotsFolder());
        poll.start();
        QVERIFY(settleDatabaseAtStart(m_database, m_backups));
        QVERIFY(seen);
        QCOMPARE(offerText, texts::recovery::offer(goodAt.toString(u"dd.MM.yyyy HH:mm"_s), 3, 2));

        // The spoilt file is kept aside, whole, and no copy was removed.
        const QStringList aside = QDir(m_config).entryList({ u"qelbo-damaged-*.db"_s }, QDir::Files);
        QCOMPARE(aside.size(), 1);
        QCOMPARE(contentOf(QDir(m_config).filePath(aside.first())), spoilt);
        QCOMPARE(folder.list().size(), 2);
        QVERIFY(!QFileInfo::exists(QDir(m_config).filePath(u".restore-qelbo.db"_s)));
        if (restore) {
            QCOMPARE(BackupWriter::check(m_database), u"ok"_s);
            QCOMPARE(BackupWriter::countProducts(m_database), 3);
        } else {
            QVERIFY(!QFileInfo::exists(m_database));
        }

        // The usual start follows: the window opens on the sign-in screen, not signed in by the copy.
        {
            Storage storage;
            MainWindow window(&storage);
            window.openSessionGate();
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            QTRY_VERIFY_WITH_TIMEOUT(window.findChild<QWidget *>(u"loginPage"_s)
                    && window.findChild<QWidget *>(u"loginPage"_s)->isVisible(),
                10000);
            storage.drain();
        }
        auto db = HostDatabase::open(m_database);
        QCOMPARE(
            db->select(u"SELECT COUNT(*) FROM settings WHERE key = 'session'"_s).first().at(0).toLongLong(),
            0);
        QCOMPARE(db->select(u"SELECT COUNT(*) FROM products"_s).first().at(0).toLongLong(), restore ? 3 : 0);
    }

    // A file as the last copy at quit left it is not read again at start; once changed, it is.
    void fileAsLastQuitLeftItIsNotReadAgain()
    {
        freshProfile();
        QDir().mkpath(m_config);
        makeShop(m_database);
        {
            AutoBackup backups(m_database, m_backups);
            backups.atQuit();
        }
        QVERIFY(AutoBackup::unchangedSinceLastCopy(m_database, m_backups));
        // What a restore cut off by a crash left is cleared away as well.
        const QString leftOver = RestoreScratch::pathFor(m_database);
        QFile(leftOver).open(QIODevice::WriteOnly);
        QVERIFY(QFileInfo::exists(leftOver));
        QVERIFY(settleDatabaseAtStart(m_database, m_backups));
        QVERIFY(!QFileInfo::exists(leftOver));
        spoil(m_database, u"half"_s);
        QVERIFY(!AutoBackup::unchangedSinceLastCopy(m_database, m_backups));
        QVERIFY(StartCheck::examine(m_database).needsDecision(BackupFolder(m_backups).list()));
    }

    void scannerPressesNothing_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::newRow("on the offer") << u"recoveryRestore"_s;
        QTest::newRow("on a new shop") << u"recoveryNewShop"_s;
        QTest::newRow("on leaving") << u"recoveryQuit"_s;
    }
    // A scanner's burst (fast keys, then Return) while a button of the screen has the focus presses
    // nothing: the file stays, nothing is kept aside and the screen stays open. A person's Return on
    // the same button still presses it.
    void scannerPressesNothing()
    {
        QFETCH(QString, focus);
        freshProfile();
        QDir().mkpath(m_config);
        makeShop(m_database);
        BackupWriter::write(m_database, BackupFolder(m_backups), QDateTime::currentDateTime());
        spoil(m_database, u"garbage"_s);
        const QByteArray spoilt = contentOf(m_database);

        StartRecovery screen(m_database, m_backups, StartCheck::examine(m_database));
        QSignalSpy searched(&screen, &StartRecovery::searched);
        QSignalSpy finished(&screen, &StartRecovery::finished);
        screen.show();
        screen.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&screen));
        QTRY_COMPARE(searched.size(), 1);
        QVERIFY(screen.restoreButton()->isEnabled());
        auto *button = screen.findChild<Button *>(focus);
        QVERIFY(button);
        button->setFocus();
        QTRY_VERIFY(button->hasFocus());

        scanAtWindow(&screen, u"4006381333931"_s);
        QTest::qWait(50);
        QCOMPARE(finished.size(), 0);
        QVERIFY(screen.keptAside().isEmpty());
        QCOMPARE(contentOf(m_database), spoilt);
        QVERIFY(screen.isVisible());

        keys::windowKey(&screen, Qt::Key_Return, u"\r"_s);
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(finished.first().first().toBool(), focus != u"recoveryQuit");
    }

    // Leaving changes nothing: the file stays where and as it was.
    void leavingKeepsTheFile()
    {
        freshProfile();
        QDir().mkpath(m_config);
        makeShop(m_database);
        BackupWriter::write(m_database, BackupFolder(m_backups), QDateTime::currentDateTime());
        spoil(m_database, u"garbage"_s);
        const QByteArray spoilt = contentOf(m_database);
        QTimer::singleShot(0, this, [] {
            for (QWidget *top : QApplication::topLevelWidgets())
                if (auto *screen = qobject_cast<StartRecovery *>(top))
                    screen->close();
        });
        QVERIFY(!settleDatabaseAtStart(m_database, m_backups));
        QCOMPARE(contentOf(m_database), spoilt);
        QCOMPARE(QDir(m_config).entryList({ u"qelbo-damaged-*.db"_s }, QDir::Files), QStringList());
    }
};

QTEST_MAIN(TestStartRecovery)
#include "tst_start_recovery.moc"
