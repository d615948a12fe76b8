/*
 * Runs playlist files through a full trip on disk: bytes put into a temporary folder are loaded
 * into absolute paths and a count of ignored lines, and lists of tracks are saved, compared byte
 * for byte and loaded back. The slots that touch the disk each make their own QTemporaryDir, so no
 * file passes from one case to the next. The slots that use QFETCH get their rows from the slot of
 * the same name with "_data", which Qt Test runs first. The failing saves check the destination as
 * well as the status: either the old bytes stay or no file appears.
 */
#include "playlist/core/boundedfile.h"
#include "playlist/core/playlistfile.h"
#include "tests/playlist/filesizelimit.h"
#include "tests/support/absolutetestpath.h"
#include "tests/support/testenvironment.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

// QTest::addColumn() and QFETCH() carry values in a QVariant, so the enum has to be a known
// metatype. The macro specialises a Qt template and must stand outside the unnamed namespace.
Q_DECLARE_METATYPE(PlaylistFileLoad::Status)

namespace {

// A failed check returns from this helper only. The case is then marked as failed, but the calling
// slot runs on.
void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
}

} // namespace

class PlaylistFileTest : public QObject {
    Q_OBJECT

private slots:
    void loads_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<PlaylistFileLoad::Status>("status");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<int>("ignored");
        using S = PlaylistFileLoad::Status;
        // Two lines are ignored, the web address and b.txt. The "#EXTM3U" line is a comment and is
        // not counted.
        QTest::newRow("m3u8") << "list.m3u8"
                              << QByteArray("#EXTM3U\na.mp3\nhttp://x/y.mp3\nb.txt\n") << S::Ok
                              << QStringList{"a.mp3"} << 2;
        // Covers CRLF, upper-case suffixes and a last line without a line end in one row.
        QTest::newRow("upper-case M3U") << "old.M3U" << QByteArray("a.mp3\r\nb.WAV") << S::Ok
                                        << QStringList{"a.mp3", "b.WAV"} << 0;
        // The byte E9 followed by "." is not valid UTF-8. One such line refuses the whole file, so
        // a.mp3 is not returned either.
        QTest::newRow("m3u8, legacy bytes") << "old.M3U8" << QByteArray("a.mp3\n\xe9.mp3\n")
                                            << S::InvalidUtf8 << QStringList() << 0;
        QTest::newRow("empty") << "empty.m3u8" << QByteArray() << S::Ok << QStringList() << 0;
        // The empty name tells loads() to write nothing and to ask for a file that does not exist.
        QTest::newRow("missing") << "" << QByteArray() << S::CannotOpen << QStringList() << 0;
    }

    void loads() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(PlaylistFileLoad::Status, status);
        QFETCH(QStringList, names);
        QFETCH(int, ignored);
        QTemporaryDir dir;
        const QString path = dir.filePath(name.isEmpty() ? "missing.m3u8" : name);
        if (!name.isEmpty())
            writeBytes(path, bytes);
        const PlaylistFileLoad load = loadPlaylistFile(path);
        QCOMPARE(load.status, status);
        // Checked in the failing rows too: the folder is filled in even when the file cannot be
        // opened.
        QCOMPARE(load.folder, dir.path());
        QStringList expected;
        for (const QString& n : names)
            expected << dir.path() + "/" + n;
        QCOMPARE(load.paths, expected);
        QCOMPARE(load.ignored, ignored);
    }

    void oversizedFileCannotBeOpened() {
        QTemporaryDir dir;
        const QString path = dir.filePath("huge.m3u8");
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // resize() sets the length directly, so the file gets one byte over the limit without
            // 32 MiB being built in memory.
            QVERIFY(file.resize(ownFileByteLimit + 1));
        }
        QCOMPARE(loadPlaylistFile(path).status, PlaylistFileLoad::Status::CannotOpen);
    }

    void savesAndLoadsBack() {
        QTemporaryDir dir;
        const QString path = dir.filePath("Ondavox.m3u8");
        const QString elsewhere = ondavox::test::absoluteTestPath("/elsewhere/2.wav");
        // One track for each form of line: below the playlist's folder (written relative), outside
        // it (written absolute), and a name starting with "#", which needs "./" so that it is not
        // read back as a comment.
        const QStringList tracks{dir.filePath("a/1.mp3"), elsewhere, dir.filePath("#3.mp3")};
        const PlaylistFileSave save = savePlaylistFile(path, tracks);
        QCOMPARE(save.status, PlaylistFileSave::Status::Saved);
        QCOMPARE(save.folder, dir.path());
        QCOMPARE(readBoundedFile(path).bytes,
                 "#EXTM3U\na/1.mp3\n" + elsewhere.toUtf8() + "\n./#3.mp3\n");
        const PlaylistFileLoad load = loadPlaylistFile(path);
        QCOMPARE(load.status, PlaylistFileLoad::Status::Ok);
        QCOMPARE(load.paths, tracks);
    }

    // A save that fails half-way (the disk fills up) keeps the old playlist.
    void failedSaveKeepsTheOldFile() {
#ifdef Q_OS_UNIX
        QTemporaryDir dir;
        const QString path = dir.filePath("list.m3u8");
        QCOMPARE(savePlaylistFile(path, {dir.filePath("old.mp3")}).status,
                 PlaylistFileSave::Status::Saved);
        const QByteArray old = readBoundedFile(path).bytes;
        QStringList tracks;
        // A line has at least 23 bytes, so 20,000 of them make 460,000 bytes or more, far past the
        // 65,536 allowed below. The write must therefore fail after it has begun.
        for (int i = 0; i < 20000; ++i)
            tracks << QStringLiteral("/elsewhere/track %1.mp3").arg(i);
        PlaylistFileSave save;
        {
            FileSizeLimit limit(64 * 1024);
            if (!limit.isActive())
                QSKIP("cannot lower the file size limit");
            save = savePlaylistFile(path, tracks);
        }
        QCOMPARE(save.status, PlaylistFileSave::Status::WriteFailed);
        QVERIFY(!save.errorString.isEmpty());
        QCOMPARE(readBoundedFile(path).bytes, old);
#else
        QSKIP("needs a POSIX file size limit");
#endif
    }

    void oversizedSaveWritesNothing() {
        QTemporaryDir dir;
        const QString path = dir.filePath("big.m3u8");
        // 2^19 tracks of 64 bytes: just over 32 MiB of lines.
        const QString track = "/elsewhere/" + QString(48, 'x') + ".mp3";
        QStringList tracks;
        for (int i = 0; i < (1 << 19); ++i)
            tracks << track;
        const PlaylistFileSave save = savePlaylistFile(path, tracks);
        QCOMPARE(save.status, PlaylistFileSave::Status::TooLarge);
        QVERIFY(!QFile::exists(path));
    }

    void saveName_data() {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("appended");
        QTest::newRow("no suffix") << "/l/Party"
                                   << "/l/Party.m3u8" << true;
        QTest::newRow("m3u8") << "/l/Party.m3u8"
                              << "/l/Party.m3u8" << false;
        QTest::newRow("upper case") << "/l/Party.M3U8"
                                    << "/l/Party.M3U8" << false;
        // A foreign suffix is kept and the new one is put after it, even for the related "m3u".
        QTest::newRow("m3u") << "/l/Party.m3u"
                             << "/l/Party.m3u.m3u8" << true;
        QTest::newRow("other suffix") << "/l/Party.txt"
                                      << "/l/Party.txt.m3u8" << true;
    }

    void saveName() {
        QFETCH(QString, chosen);
        QFETCH(QString, name);
        QFETCH(bool, appended);
        // Starts as the opposite of the expected value, so the check also fails if the function
        // leaves the flag unset.
        bool wasAppended = !appended;
        QCOMPARE(playlistSaveName(chosen, &wasAppended), name);
        QCOMPARE(wasAppended, appended);
    }
};

ONDAVOX_TEST_MAIN(PlaylistFileTest)
#include "tst_playlistfile.moc"
