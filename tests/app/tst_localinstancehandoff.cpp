// The hand-over of a second start's files on Windows, over a local socket: the
// first start keeps the lock and serves, a later one hands its paths over,
// also when it starts before the first one listens.
#include "tests/support/testenvironment.h"
#include "app/handoff/localinstancehandoff.h"

#include <QtTest>

#include <QLocalSocket>
#include <QTemporaryDir>
#include <QThread>

#include <memory>

namespace {

// A later start's hand-over runs on a thread of its own, as in a second
// process: it waits for answers the serving event loop here gives.
class LaterStart {
public:
    LaterStart(const QString& name, const QString& lock, const QStringList& paths)
        : thread(QThread::create([=] {
              LocalInstanceHandOff later(name, lock);
              handedOver = later.handOver(paths);
          })) {
        thread->start();
    }
    // Runs the event loop until the hand-over ended; its result.
    bool result() {
        while (!thread->wait(10))
            QCoreApplication::processEvents();
        return handedOver;
    }

private:
    bool handedOver = false;
    std::unique_ptr<QThread> thread;
};

} // namespace

class TestLocalInstanceHandOff : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    int run = 0;
    QString name;
    QString lock;

private slots:
    void init() {
        ++run;
        name = QStringLiteral("ondavox-test-%1-%2").arg(QCoreApplication::applicationPid()).arg(run);
        lock = dir.filePath(QStringLiteral("instance-%1.lock").arg(run));
    }

    void theFirstStartKeepsTheLockAndOpensItsOwnWindow() {
        LocalInstanceHandOff first(name, lock);
        QVERIFY(!first.handOver({"/music/a.mp3"}));
        QVERIFY(QFile::exists(lock));
        QVERIFY(first.serve([](const QStringList&) {}));
    }

    void aLaterStartHandsItsPathsOver_data() {
        QTest::addColumn<QStringList>("paths");
        QTest::newRow("files") << QStringList{"/music/a b.mp3", "/music/è.wav"};
        QTest::newRow("none: only raises") << QStringList{};
    }
    void aLaterStartHandsItsPathsOver() {
        QFETCH(QStringList, paths);
        LocalInstanceHandOff first(name, lock);
        QVERIFY(!first.handOver({}));
        QList<QStringList> received;
        QVERIFY(first.serve([&](const QStringList& p) { received.append(p); }));
        LaterStart later(name, lock, paths);
        QVERIFY(later.result());
        QCOMPARE(received, QList<QStringList>{paths});
    }

    // "Open with" on several files: the later starts may come before the
    // first one listens, while it still builds its window.
    void startsBeforeTheFirstListensWaitForIt() {
        LocalInstanceHandOff first(name, lock);
        QVERIFY(!first.handOver({"/music/first.mp3"}));
        LaterStart one(name, lock, {"/music/one.mp3"});
        LaterStart two(name, lock, {"/music/two.mp3"});
        QTest::qWait(300);
        QList<QStringList> received;
        QVERIFY(first.serve([&](const QStringList& p) { received.append(p); }));
        QVERIFY(one.result());
        QVERIFY(two.result());
        QCOMPARE(received.size(), 2);
        QVERIFY(received.contains(QStringList{"/music/one.mp3"}));
        QVERIFY(received.contains(QStringList{"/music/two.mp3"}));
    }

    // Once the first program has ended, the next start is the first again.
    void theLockIsFreeAfterTheFirstEnds() {
        {
            LocalInstanceHandOff first(name, lock);
            QVERIFY(!first.handOver({}));
            QVERIFY(first.serve([](const QStringList&) {}));
        }
        LocalInstanceHandOff next(name, lock);
        QVERIFY(!next.handOver({"/music/a.mp3"}));
    }

    // Whatever else opens the socket is dropped, and the next start still
    // gets through.
    void somethingElseOnTheSocketIsIgnored() {
        LocalInstanceHandOff first(name, lock);
        QVERIFY(!first.handOver({}));
        QList<QStringList> received;
        QVERIFY(first.serve([&](const QStringList& p) { received.append(p); }));
        QLocalSocket stranger;
        stranger.connectToServer(name);
        QVERIFY(stranger.waitForConnected(5000));
        stranger.write(QByteArray(64, 'x'));
        QTRY_COMPARE(stranger.state(), QLocalSocket::UnconnectedState);
        QVERIFY(received.isEmpty());
        LaterStart later(name, lock, {"/music/a.mp3"});
        QVERIFY(later.result());
        QCOMPARE(received, QList<QStringList>{{"/music/a.mp3"}});
    }
};

ONDAVOX_TEST_MAIN(TestLocalInstanceHandOff)
#include "tst_localinstancehandoff.moc"
