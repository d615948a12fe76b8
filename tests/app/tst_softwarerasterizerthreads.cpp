// The software OpenGL's worker threads: the process start sets Mesa's
// llvmpipe to two workers on larger machines, and never overrides a count
// the user chose.
#include "tests/support/testenvironment.h"
#include "app/startup/applicationstartup.h"

#include <QThread>
#include <QtTest>

namespace {

const char* const variable = ApplicationStartup::softwareRasterizerThreadsVariable;

} // namespace

class TestSoftwareRasterizerThreads : public QObject {
    Q_OBJECT

private slots:
    void init() { qunsetenv(variable); }
    void cleanup() { qunsetenv(variable); }

    void unsetCountBecomesTwoWorkersOnLargerMachines() {
        ApplicationStartup::limitSoftwareRasterizerThreads();
        if (QThread::idealThreadCount() > 2) {
            QVERIFY(qEnvironmentVariableIsSet(variable));
            QCOMPARE(qgetenv(variable), QByteArray("2"));
        } else {
            // Two processors or fewer: the driver's own count is no larger.
            QVERIFY(!qEnvironmentVariableIsSet(variable));
        }
    }

    void userCountIsKept_data() {
        QTest::addColumn<QByteArray>("userValue");
        QTest::newRow("no workers") << QByteArray("0");
        QTest::newRow("one worker") << QByteArray("1");
        QTest::newRow("many workers") << QByteArray("16");
        QTest::newRow("not a number") << QByteArray("many");
    }

    void userCountIsKept() {
        QFETCH(QByteArray, userValue);
        qputenv(variable, userValue);
        ApplicationStartup::limitSoftwareRasterizerThreads();
        QCOMPARE(qgetenv(variable), userValue);
    }

    // The whole process preparation applies the rule as well.
    void prepareProcessAppliesIt() {
        qputenv(variable, "1");
        ApplicationStartup::prepareProcess();
        QCOMPARE(qgetenv(variable), QByteArray("1"));
        qunsetenv(variable);
        ApplicationStartup::prepareProcess();
        QCOMPARE(qEnvironmentVariableIsSet(variable), QThread::idealThreadCount() > 2);
    }
};

QTEST_APPLESS_MAIN(TestSoftwareRasterizerThreads)
#include "tst_softwarerasterizerthreads.moc"
