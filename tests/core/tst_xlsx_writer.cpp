// The generic workbook writer, read back with python3-openpyxl as another program would read it.
#include "core/base/texts.h"
#include "core/exchange/exchange_error.h"
#include "core/exchange/xlsx_writer.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// Reads the files with openpyxl and not with the application's own reader, so a mistake shared by
// writer and reader cannot cancel itself out.
class TestXlsxWriter : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void writtenValuesReadBackWithTheirTypes()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("out.xlsx"));
        // The barcode is passed as a string and must stay text, or its leading zeros would be
        // lost. The null QVariant stands for an empty cell.
        XlsxSheet first { QStringLiteral("Товары"), { 40, 16 },
            { { QStringLiteral("Название"), QStringLiteral("Штрихкод"), QStringLiteral("Цена") },
                { QStringLiteral("Война и мир"), QStringLiteral("0012345678905"), 350.5 },
                { QStringLiteral("Пусто"), QVariant(), qint64(3) } } };
        // Excel does not allow "/" in a sheet name; the writer is expected to put a space there,
        // giving "Итоги 2026".
        XlsxSheet second { QStringLiteral("Итоги/2026"), {}, { { QStringLiteral("x"), 1.25 } } };
        writeXlsx(path, { first, second });

        QProcess python;
        // The system interpreter: that is where Debian's python3-openpyxl is installed.
        python.start(QStringLiteral("/usr/bin/python3"),
            { QStringLiteral("-c"),
                QStringLiteral("import openpyxl,sys\n"
                               "wb=openpyxl.load_workbook(sys.argv[1])\n"
                               "print(wb.sheetnames)\n"
                               "ws=wb.worksheets[0]\n"
                               "print(ws.column_dimensions['A'].width, ws.column_dimensions['B'].width)\n"
                               "for r in ws.iter_rows(values_only=True): print(repr(r))\n"
                               "print(repr(list(wb.worksheets[1].iter_rows(values_only=True))))\n"),
                path });
        QVERIFY(python.waitForFinished(30000));
        QCOMPARE(python.exitCode(), 0);
        const QStringList lines = QString::fromUtf8(python.readAllStandardOutput()).split(u'\n');
        QCOMPARE(lines.at(0), QStringLiteral("['Товары', 'Итоги 2026']"));
        // openpyxl reports the width as stored, which libxlsxwriter pads slightly.
        QVERIFY2(lines.at(1).startsWith(QStringLiteral("40.")), qPrintable(lines.at(1)));
        QCOMPARE(lines.at(2), QStringLiteral("('Название', 'Штрихкод', 'Цена')"));
        QCOMPARE(lines.at(3), QStringLiteral("('Война и мир', '0012345678905', 350.5)"));
        // The empty cell reads back as None, and the whole number as 3, not 3.0 or '3'.
        QCOMPARE(lines.at(4), QStringLiteral("('Пусто', None, 3)"));
        QCOMPARE(lines.at(5), QStringLiteral("[('x', 1.25)]"));
    }

    void unwritablePlaceSaysWhy()
    {
        try {
            // The sheet has no rows, so the missing folder is the one thing that is meant to fail;
            // the writer must report it and not create the folder.
            writeXlsx(QStringLiteral("/nonexistent-folder/out.xlsx"),
                { XlsxSheet { QStringLiteral("a"), {}, {} } });
            QFAIL("the write should have failed");
        } catch (const ExchangeError &e) {
            // The writer's own words ("Error creating output xlsx file...") stay in the log.
            QCOMPARE(e.message(),
                texts::errors::fileNotWritten(
                    QStringLiteral("/nonexistent-folder/out.xlsx"), texts::errors::xlsxNotCreated()));
        }
    }
};

// No window is opened, so a core application is enough.
QTEST_GUILESS_MAIN(TestXlsxWriter)
#include "tst_xlsx_writer.moc"
