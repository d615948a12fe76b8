// The software OpenGL's worker threads: the process start sets Mesa's
// llvmpipe to two workers on larger machines, and never overrides a count
// the user chose.
#include "tests/support/testenvironment.h"
#include "app/startup/applicationstartup.h"

#include <QApplication>
#include <QThread>
#include <QtTest>

namespace {

const char* const variable = ApplicationStartup::softwareRasterizerThreadsVariable;

// What the process start left in the variable, read in main before the
// application object exists (as the program prepares its process).
QByteArray valueAfterStart;
bool setAfterStart = false;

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

    // The program's own start applies the rule as well.
    void processStartAppliesIt() {
        if (QThread::idealThreadCount() > 2) {
            QVERIFY(setAfterStart);
            QCOMPARE(valueAfterStart, QByteArray("2"));
        } else {
            QVERIFY(!setAfterStart);
        }
    }
};

int main(int argc, char** argv) {
    ondavox::test::TestEnvironment environment;
    qunsetenv(variable);
    ApplicationStartup::prepareProcess();
    setAfterStart = qEnvironmentVariableIsSet(variable);
    valueAfterStart = qgetenv(variable);
    qunsetenv(variable);
    QApplication app(argc, argv);
    environment.applyIdentity();
    TestSoftwareRasterizerThreads test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_softwarerasterizerthreads.moc"
