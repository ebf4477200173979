#include "core/storage/host_database.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

class TestCrashSafety : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void killedWriterLeavesASoundDatabase()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("qelbo.db"));
        qint64 lastSales = 0;
        for (int round = 0; round < 12; ++round) {
            QProcess writer;
            writer.start(QStringLiteral(STORAGE_WRITER), { path });
            QVERIFY(writer.waitForStarted());
            QVERIFY(writer.waitForReadyRead(20000));
            QTest::qWait(int(QRandomGenerator::global()->bounded(20, 200)));
            ::kill(pid_t(writer.processId()), SIGKILL);
            QVERIFY(writer.waitForFinished());

            auto db = HostDatabase::open(path);
            QCOMPARE(db->select(QStringLiteral("PRAGMA integrity_check")).first().at(0).toString(),
                QStringLiteral("ok"));
            // Every committed sale is whole: five lines and five movements each.
            const Row counts = db->select(QStringLiteral("SELECT (SELECT COUNT(*) FROM sales) AS sales, "
                                                         "(SELECT COUNT(*) FROM sale_items) AS items, "
                                                         "(SELECT COUNT(*) FROM stock_movements) AS moves"))
                                   .first();
            const qint64 sales = counts.value(u"sales").toLongLong();
            QCOMPARE(counts.value(u"items").toLongLong(), sales * 5);
            QCOMPARE(counts.value(u"moves").toLongLong(), sales * 5);
            QVERIFY(sales >= lastSales);
            lastSales = sales;
        }
        QVERIFY(lastSales > 0);
    }
};

QTEST_GUILESS_MAIN(TestCrashSafety)
#include "tst_crash_safety.moc"
