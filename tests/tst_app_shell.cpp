/*
 * Runs a QtTest object that declares no test functions itself.
 */
#include <QtTest>
class TestAppShell : public QObject {
    Q_OBJECT
};
QTEST_MAIN(TestAppShell)
#include "tst_app_shell.moc"
