#include "playlist/boundedfile.h"
#include "playlist/queuesession.h"
#include "tests/support/testenvironment.h"

#include <QApplication>
#include <QStandardPaths>

namespace {

// JSON in the tests is written with single quotes for readability.
QByteArray json(const char* text) {
    return QByteArray(text).replace('\'', '"');
}

} // namespace

class QueueSessionTest : public QObject {
    Q_OBJECT

private slots:
    void reads_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QStringList>("tracks");
        QTest::addColumn<QString>("current");

        QTest::newRow("written form")
            << json("{'current':'/m/b.wav','tracks':['/m/a.mp3','/m/b.wav'],'version':1}") << true
            << QStringList{"/m/a.mp3", "/m/b.wav"} << "/m/b.wav";
        QTest::newRow("version 1.0") << json("{'version':1.0,'tracks':['/m/a.mp3']}") << true
                                     << QStringList{"/m/a.mp3"} << "";
        QTest::newRow("version as string")
            << json("{'version':'1','tracks':[]}") << false << QStringList() << "";
        QTest::newRow("version 2")
            << json("{'version':2,'tracks':[]}") << false << QStringList() << "";
        QTest::newRow("version 1.5")
            << json("{'version':1.5,'tracks':[]}") << false << QStringList() << "";
        QTest::newRow("no version") << json("{'tracks':[]}") << false << QStringList() << "";
        QTest::newRow("empty tracks")
            << json("{'version':1,'tracks':[],'current':''}") << true << QStringList() << "";
        QTest::newRow("no tracks") << json("{'version':1}") << false << QStringList() << "";
        QTest::newRow("tracks not an array")
            << json("{'version':1,'tracks':'/m/a.mp3'}") << false << QStringList() << "";
        QTest::newRow("not json") << QByteArray("version=1") << false << QStringList() << "";
        QTest::newRow("truncated")
            << json("{'version':1,'tracks':['/m/a.mp3'") << false << QStringList() << "";
        QTest::newRow("array document")
            << json("[{'version':1,'tracks':[]}]") << false << QStringList() << "";
        QTest::newRow("empty file") << QByteArray() << false << QStringList() << "";
        QTest::newRow("bad elements dropped")
            << json("{'version':1,'current':'/m/c.mp3','tracks':['/m/a.mp3',"
                    "'relative/b.mp3',42,null,'/m/x.m4a','/m/noext',':/res/r.mp3',"
                    "'/m/nul\\u0000.mp3',{'p':'/m/o.mp3'},['/m/l.mp3'],'/m/c.mp3',"
                    "'/m/A.MP3','/m/a.mp3']}")
            << true << QStringList{"/m/a.mp3", "/m/c.mp3", "/m/A.MP3", "/m/a.mp3"} << "/m/c.mp3";
        QTest::newRow("paths cleaned, current as stored")
            << json("{'version':1,'tracks':['/m/./x//y.mp3','/m/q/../z.wav','/../m/y.mp3'],"
                    "'current':'/m/./x//y.mp3'}")
            << true << QStringList{"/m/x/y.mp3", "/m/z.wav", "/m/y.mp3"} << "/m/./x//y.mp3";
        QTest::newRow("current not a string")
            << json("{'version':1,'tracks':['/m/a.mp3'],'current':7}") << true
            << QStringList{"/m/a.mp3"} << "";
    }

    void reads() {
        QFETCH(QByteArray, content);
        QFETCH(bool, valid);
        QFETCH(QStringList, tracks);
        QFETCH(QString, current);
        const QueueSession session = readQueueSession(content);
        QCOMPARE(session.valid, valid);
        QCOMPARE(session.tracks, tracks);
        if (valid)
            QCOMPARE(session.current, current);
    }

    // A hand-edited "current" that is not in cleaned form marks no track.
    void uncleanedCurrentMatchesNothing() {
        const QueueSession session =
            readQueueSession(json("{'version':1,'tracks':['/m/./a.mp3'],'current':'/m/./a.mp3'}"));
        QVERIFY(session.valid);
        QCOMPARE(session.tracks, QStringList{"/m/a.mp3"});
        QVERIFY(!session.tracks.contains(session.current));
    }

    void writesCompactJson_data() {
        QTest::addColumn<QStringList>("tracks");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("queue") << QStringList{"/m/b.mp3", "/m/a \"x\".wav"} << "/m/b.mp3"
                               << json("{'current':'/m/b.mp3','tracks':['/m/b.mp3',"
                                       "'/m/a \\'x\\'.wav'],'version':1}");
        QTest::newRow("empty queue")
            << QStringList() << "" << json("{'current':'','tracks':[],'version':1}");
        QTest::newRow("unicode") << QStringList{"/m/\u65e5.mp3"} << ""
                                 << QByteArray("{\"current\":\"\",\"tracks\":[\"/m/\xe6\x97\xa5"
                                               ".mp3\"],\"version\":1}");
    }

    void writesCompactJson() {
        QFETCH(QStringList, tracks);
        QFETCH(QString, current);
        QFETCH(QByteArray, json);
        const QByteArray written = writeQueueSession(tracks, current);
        QCOMPARE(written, json);
        const QueueSession back = readQueueSession(written);
        QVERIFY(back.valid);
        QCOMPARE(back.tracks, tracks);
        QCOMPARE(back.current, current);
    }

    void oversizedSessionIsInvalid() {
        QByteArray content = writeQueueSession({"/m/a.mp3"}, "");
        content.append(QByteArray(int(ownFileByteLimit) - content.size(), ' '));
        QVERIFY(readQueueSession(content).valid);
        content.append(' ');
        QVERIFY(!readQueueSession(content).valid);
    }

    void locationInTheLocalDataFolder() {
        const QString folder =
            QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
        QVERIFY(!folder.isEmpty());
        QVERIFY(folder.contains("Studio Arvenna/Ondavox"));
        QCOMPARE(queueSessionPath(), folder + "/queue-session.json");
    }
};

ONDAVOX_TEST_MAIN(QueueSessionTest)
#include "tst_queuesession.moc"
