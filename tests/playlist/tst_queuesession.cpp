/*
 * Checks the saved play queue at three levels: the JSON text alone, the file on disk, and the
 * folder where that file belongs. The text tests hand bytes to readQueueSession() and feed the
 * output of writeQueueSession() back to it, so both sides must agree on one form. The file tests
 * save and load inside a QTemporaryDir of their own and compare the returned status as well as the
 * content. Qt Test runs a slot ending in _data first, then its namesake once for each row of that
 * table.
 */
#include "playlist/core/boundedfile.h"
#include "playlist/core/queuesession.h"
#include "tests/playlist/filesizelimit.h"
#include "tests/support/absolutetestpath.h"
#include "tests/support/testenvironment.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

// Lets the status be stored as a column of test data, which loadOutcomes() fetches by type. The
// macro has to stand at global scope, outside the namespace below.
Q_DECLARE_METATYPE(QueueSessionLoad::Status)

namespace {

using ondavox::test::absoluteTestPath;

// JSON in the tests is written with single quotes for readability, and its
// absolute paths get this system's form ("C:/m/a.mp3" on Windows).
QByteArray json(const char* text) {
    // The order matters: the quotes are converted first, so that the second replacement finds a
    // slash directly after a double quote. A slash inside a string, as in 'relative/b.mp3' or
    // ':/res/r.mp3', is left as it is.
    return QByteArray(text).replace('\'', '"').replace("\"/",
                                                       "\"" + absoluteTestPath("/").toUtf8());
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
            << QStringList{absoluteTestPath("/m/a.mp3"), absoluteTestPath("/m/b.wav")}
            << absoluteTestPath("/m/b.wav");
        // JSON has one number type, so 1.0 counts as version 1. Leaving out "current" is allowed
        // and gives an empty string.
        QTest::newRow("version 1.0") << json("{'version':1.0,'tracks':['/m/a.mp3']}") << true
                                     << QStringList{absoluteTestPath("/m/a.mp3")} << "";
        QTest::newRow("version as string")
            << json("{'version':'1','tracks':[]}") << false << QStringList() << "";
        QTest::newRow("version 2")
            << json("{'version':2,'tracks':[]}") << false << QStringList() << "";
        QTest::newRow("version 1.5")
            << json("{'version':1.5,'tracks':[]}") << false << QStringList() << "";
        QTest::newRow("no version") << json("{'tracks':[]}") << false << QStringList() << "";
        // An empty queue is a valid session; the next row shows that a missing array is not.
        QTest::newRow("empty tracks")
            << json("{'version':1,'tracks':[],'current':''}") << true << QStringList() << "";
        QTest::newRow("no tracks") << json("{'version':1}") << false << QStringList() << "";
        QTest::newRow("tracks not an array")
            << json("{'version':1,'tracks':'/m/a.mp3'}") << false << QStringList() << "";
        QTest::newRow("not json") << QByteArray("version=1") << false << QStringList() << "";
        QTest::newRow("truncated")
            << json("{'version':1,'tracks':['/m/a.mp3'") << false << QStringList() << "";
        // A session object wrapped in an array is refused, although the object inside would be
        // valid.
        QTest::newRow("array document")
            << json("[{'version':1,'tracks':[]}]") << false << QStringList() << "";
        QTest::newRow("empty file") << QByteArray() << false << QStringList() << "";
        // Unusable elements are dropped one by one without making the session invalid: nine of the
        // thirteen go. The rest keep their order, a repeated path stays twice, and the extension
        // is accepted in upper case.
        QTest::newRow("bad elements dropped")
            << json("{'version':1,'current':'/m/c.mp3','tracks':['/m/a.mp3',"
                    "'relative/b.mp3',42,null,'/m/x.m4a','/m/noext',':/res/r.mp3',"
                    "'/m/nul\\u0000.mp3',{'p':'/m/o.mp3'},['/m/l.mp3'],'/m/c.mp3',"
                    "'/m/A.MP3','/m/a.mp3']}")
            << true
            << QStringList{absoluteTestPath("/m/a.mp3"), absoluteTestPath("/m/c.mp3"),
                           absoluteTestPath("/m/A.MP3"), absoluteTestPath("/m/a.mp3")}
            << absoluteTestPath("/m/c.mp3");
        // Tracks are cleaned: "." and doubled slashes go, "/m/q/../z.wav" becomes "/m/z.wav", and
        // a ".." above the root is dropped. The current entry comes back exactly as stored.
        QTest::newRow("paths cleaned, current as stored")
            << json("{'version':1,'tracks':['/m/./x//y.mp3','/m/q/../z.wav','/../m/y.mp3'],"
                    "'current':'/m/./x//y.mp3'}")
            << true
            << QStringList{absoluteTestPath("/m/x/y.mp3"), absoluteTestPath("/m/z.wav"),
                           absoluteTestPath("/m/y.mp3")}
            << absoluteTestPath("/m/./x//y.mp3");
        // A "current" of the wrong type is read as empty, while "tracks" of the wrong type makes
        // the whole session invalid.
        QTest::newRow("current not a string")
            << json("{'version':1,'tracks':['/m/a.mp3'],'current':7}") << true
            << QStringList{absoluteTestPath("/m/a.mp3")} << "";
    }

    void reads() {
        QFETCH(QByteArray, content);
        QFETCH(bool, valid);
        QFETCH(QStringList, tracks);
        QFETCH(QString, current);
        const QueueSession session = readQueueSession(content);
        QCOMPARE(session.valid, valid);
        // Compared for invalid rows too: a refused session must not hand out tracks read before
        // the error was found.
        QCOMPARE(session.tracks, tracks);
        if (valid)
            QCOMPARE(session.current, current);
    }

    // A hand-edited "current" that is not in cleaned form marks no track.
    void uncleanedCurrentMatchesNothing() {
        const QueueSession session =
            readQueueSession(json("{'version':1,'tracks':['/m/./a.mp3'],'current':'/m/./a.mp3'}"));
        QVERIFY(session.valid);
        QCOMPARE(session.tracks, QStringList{absoluteTestPath("/m/a.mp3")});
        QVERIFY(!session.tracks.contains(session.current));
    }

    // The expected bytes are exact: no spaces, and the keys in alphabetical order, which is how
    // QJsonObject keeps them.
    void writesCompactJson_data() {
        QTest::addColumn<QStringList>("tracks");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("queue") << QStringList{absoluteTestPath("/m/b.mp3"),
                                              absoluteTestPath("/m/a \"x\".wav")}
                               << absoluteTestPath("/m/b.mp3")
                               << json("{'current':'/m/b.mp3','tracks':['/m/b.mp3',"
                                       "'/m/a \\'x\\'.wav'],'version':1}");
        QTest::newRow("empty queue")
            << QStringList() << "" << json("{'current':'','tracks':[],'version':1}");
        QTest::newRow("unicode")
            << QStringList{absoluteTestPath("/m/\u65e5.mp3")} << ""
            << json("{'current':'','tracks':['/m/\xe6\x97\xa5.mp3'],'version':1}");
    }

    void writesCompactJson() {
        QFETCH(QStringList, tracks);
        QFETCH(QString, current);
        // QFETCH names the variable after the column, so within this method "json" is the expected
        // text and hides the helper function.
        QFETCH(QByteArray, json);
        const QByteArray written = writeQueueSession(tracks, current);
        QCOMPARE(written, json);
        const QueueSession back = readQueueSession(written);
        QVERIFY(back.valid);
        QCOMPARE(back.tracks, tracks);
        QCOMPARE(back.current, current);
    }

    // Trailing spaces are legal JSON, so the padding changes the size and nothing else. Content of
    // exactly ownFileByteLimit bytes is still valid; one byte more is not.
    void oversizedSessionIsInvalid() {
        QByteArray content = writeQueueSession({absoluteTestPath("/m/a.mp3")}, "");
        content.append(QByteArray(int(ownFileByteLimit) - content.size(), ' '));
        QVERIFY(readQueueSession(content).valid);
        content.append(' ');
        QVERIFY(!readQueueSession(content).valid);
    }

    // Saving creates the data folder; the next start reads the session back.
    void savesIntoANewFolderAndLoadsBack() {
        QTemporaryDir dir;
        const QString path = dir.filePath("data/Studio Arvenna/Ondavox/queue-session.json");
        const QueueSessionSave save =
            saveQueueSessionFile(path, {absoluteTestPath("/m/a.mp3"), absoluteTestPath("/m/b.wav")},
                                 absoluteTestPath("/m/b.wav"));
        QCOMPARE(save.status, QueueSessionSave::Status::Saved);
        // The raw bytes are checked before the loader is used, so a mistake shared by writer and
        // loader cannot cancel itself out.
        QCOMPARE(readBoundedFile(path).bytes,
                 json("{'current':'/m/b.wav','tracks':['/m/a.mp3','/m/b.wav'],'version':1}"));
        const QueueSessionLoad load = loadQueueSessionFile(path);
        QCOMPARE(load.status, QueueSessionLoad::Status::Ok);
        // The extra parentheses keep the preprocessor from splitting the braced list at its comma
        // into separate macro arguments.
        QCOMPARE(load.session.tracks,
                 (QStringList{absoluteTestPath("/m/a.mp3"), absoluteTestPath("/m/b.wav")}));
        QCOMPARE(load.session.current, QString(absoluteTestPath("/m/b.wav")));
    }

    // A plain file stands where the parent folder would have to be, so the folder cannot be
    // created, whatever rights the test runs with. An empty path gives the same status.
    void savingWithoutAFolder() {
        QTemporaryDir dir;
        const QString blocker = dir.filePath("not-a-folder");
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QCOMPARE(saveQueueSessionFile(blocker + "/queue-session.json", {}, "").status,
                 QueueSessionSave::Status::NoFolder);
        QCOMPARE(saveQueueSessionFile(QString(), {}, "").status,
                 QueueSessionSave::Status::NoFolder);
    }

    // A save that fails half-way keeps the previous session.
    void failedSaveKeepsTheOldSession() {
#ifdef Q_OS_UNIX
        QTemporaryDir dir;
        const QString path = dir.filePath("queue-session.json");
        QCOMPARE(saveQueueSessionFile(path, {absoluteTestPath("/m/old.mp3")}, "").status,
                 QueueSessionSave::Status::Saved);
        const QByteArray old = readBoundedFile(path).bytes;
        QStringList tracks;
        // About 400 KB of JSON, some six times the limit set below, so the write is bound to run
        // into it.
        for (int i = 0; i < 20000; ++i)
            tracks << QStringLiteral("/m/track %1.mp3").arg(i);
        QueueSessionSave save;
        {
            // The inner block ends the limit's lifetime right after the save, so that it does not
            // cover the checks that follow.
            FileSizeLimit limit(64 * 1024);
            if (!limit.isActive())
                QSKIP("cannot lower the file size limit");
            save = saveQueueSessionFile(path, tracks, "");
        }
        QCOMPARE(save.status, QueueSessionSave::Status::WriteFailed);
        QVERIFY(!save.errorString.isEmpty());
        QCOMPARE(readBoundedFile(path).bytes, old);
#else
        QSKIP("needs a POSIX file size limit");
#endif
    }

    void loadOutcomes_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QueueSessionLoad::Status>("status");
        QTest::newRow("no file") << "none" << QueueSessionLoad::Status::NoFile;
        QTest::newRow("no location") << "empty path" << QueueSessionLoad::Status::NoFile;
        QTest::newRow("folder") << "folder" << QueueSessionLoad::Status::CannotOpen;
        // The file loader answers an oversized file with CannotOpen, although readQueueSession()
        // calls content of that size invalid.
        QTest::newRow("over 32 MiB") << "huge" << QueueSessionLoad::Status::CannotOpen;
        QTest::newRow("not a session") << "garbage" << QueueSessionLoad::Status::Invalid;
    }

    // "none" has no branch here: the path is left pointing at nothing.
    void loadOutcomes() {
        QFETCH(QString, kind);
        QFETCH(QueueSessionLoad::Status, status);
        QTemporaryDir dir;
        QString path = dir.filePath("queue-session.json");
        if (kind == "empty path")
            path.clear();
        if (kind == "folder")
            QVERIFY(QDir().mkpath(path));
        if (kind == "huge" || kind == "garbage") {
            // The block closes the file before it is loaded. Without that, the buffered text might
            // not have reached the disk yet.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Growing the file by resize() gives it the size, one byte over the limit, without
            // building 32 MiB in memory.
            if (kind == "huge")
                QVERIFY(file.resize(ownFileByteLimit + 1));
            else
                file.write("{\"version\":1,\"tracks\":");
        }
        const QueueSessionLoad load = loadQueueSessionFile(path);
        QCOMPARE(load.status, status);
        QVERIFY(load.session.tracks.isEmpty());
    }

    // Qt builds this location from the organisation and application names, so both must be set
    // before the test runs.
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
