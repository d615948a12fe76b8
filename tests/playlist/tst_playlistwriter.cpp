/*
 * Checks that a playlist written for a list of tracks has the exact expected text and that the
 * reader turns it back into the same tracks. Test paths are spelled in Unix style and pass through
 * absoluteTestPath, so expected text is built for the running system. One test compares whole file
 * content, a table-driven one compares single entry lines and reads them back, and the last works
 * with real files in a temporary folder that is renamed between writing and reading.
 */
#include "playlist/core/boundedfile.h"
#include "playlist/core/playlistreader.h"
#include "playlist/core/playlistwriter.h"
#include "tests/support/absolutetestpath.h"
#include "tests/support/testenvironment.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

using ondavox::test::absoluteTestPath;

// An expected playlist line with this system's absolute paths: "/m/a.mp3" and
// "file:///m/a.mp3" get the drive that absoluteTestPath gives.
QString absoluteLine(const QString& line) {
    if (line.startsWith('/'))
        return absoluteTestPath(line);
    const QString urlPrefix = QStringLiteral("file://");
    if (!line.startsWith(urlPrefix + '/'))
        return line;
    const QString path = absoluteTestPath(line.mid(urlPrefix.size()));
    return urlPrefix + (path.startsWith('/') ? path : '/' + path);
}

QStringList entryLines(const QByteArray& content) {
    // The final line feed makes split() yield an empty last element: "#EXTM3U\na.mp3\n" gives
    // three parts, and mid(1, 1) keeps "a.mp3". A header alone gives two parts and so an empty
    // list.
    QStringList lines = QString::fromUtf8(content).split('\n');
    return lines.mid(1, lines.size() - 2); // without the header and the empty tail
}

// Creates an empty file along with its missing parent folders. A failed QVERIFY2 marks the running
// test as failed but returns only from this helper, so the caller carries on.
void createFile(const QString& path) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
}

} // namespace

class PlaylistWriterTest : public QObject {
    Q_OBJECT

private slots:
    // A track under the playlist folder is written relative and one elsewhere absolute, both in
    // UTF-8, each line ending in a line feed. An empty queue still yields the header.
    void framing() {
        const QByteArray content = writePlaylist(
            {absoluteTestPath("/music/Caf\u00e9/a.mp3"), absoluteTestPath("/other/b.wav")},
            absoluteTestPath("/music"));
        QCOMPARE(content,
                 "#EXTM3U\nCaf\xc3\xa9/a.mp3\n" + absoluteTestPath("/other/b.wav").toUtf8() + "\n");
        QCOMPARE(writePlaylist({}, absoluteTestPath("/music")), QByteArray("#EXTM3U\n"));
    }

    // Qt Test pairs this table with lines() by the _data suffix and runs lines() once per row.
    void lines_data() {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("track");
        QTest::addColumn<QString>("line");
        QTest::newRow("same folder") << "/m/list"
                                     << "/m/list/a.mp3"
                                     << "a.mp3";
        QTest::newRow("subfolder") << "/m/list"
                                   << "/m/list/x/y/a.mp3"
                                   << "x/y/a.mp3";
        QTest::newRow("sibling folder") << "/m/list"
                                        << "/m/other/a.mp3"
                                        << "/m/other/a.mp3";
        QTest::newRow("parent folder") << "/m/list"
                                       << "/m/a.mp3"
                                       << "/m/a.mp3";
        // "/m/listen" begins with the text "/m/list" but is not inside it, so a plain prefix
        // comparison would fail here.
        QTest::newRow("folder name prefix") << "/m/list"
                                            << "/m/listen/a.mp3"
                                            << "/m/listen/a.mp3";
        QTest::newRow("dotted name inside") << "/m/list"
                                            << "/m/list/..a.mp3"
                                            << "..a.mp3";
        QTest::newRow("root folder") << "/"
                                     << "/m/a.mp3"
                                     << "m/a.mp3";
        // A bare "#1.mp3" would look like an M3U comment, so "./" is put in front; leading spaces
        // before the hash don't lift that need.
        QTest::newRow("hash name") << "/m"
                                   << "/m/#1.mp3"
                                   << "./#1.mp3";
        QTest::newRow("spaced hash name") << "/m"
                                          << "/m/  #1.mp3"
                                          << "./  #1.mp3";
        QTest::newRow("hash inside a name") << "/m"
                                            << "/m/a/#1.mp3"
                                            << "a/#1.mp3";
        QTest::newRow("url-like name") << "/m"
                                       << "/m/file:a.mp3"
                                       << "./file:a.mp3";
        QTest::newRow("url-like folder") << "/m"
                                         << "/m/File:/a.mp3"
                                         << "./File:/a.mp3";
        QTest::newRow("line feed in a name") << "/m"
                                             << "/m/a\nb #?%.mp3"
                                             << "file:a%0Ab%20%23%3F%25.mp3";
        QTest::newRow("line feed outside") << "/m"
                                           << "/n/a\nb.mp3"
                                           << "file:///n/a%0Ab.mp3";
    }

    void lines() {
        QFETCH(QString, folder);
        QFETCH(QString, track);
        QFETCH(QString, line);
        // All three values need the same conversion, or the expected line would not match on a
        // system with drives.
        folder = absoluteTestPath(folder);
        track = absoluteTestPath(track);
        line = absoluteLine(line);
        const QByteArray content = writePlaylist({track}, folder);
        QCOMPARE(entryLines(content), QStringList{line});
        // Whatever the line looks like, it reads back as the same track.
        const PlaylistReadResult back = readPlaylist(content, folder, "m3u8");
        QCOMPARE(back.paths, QStringList{track});
        QCOMPARE(back.ignored, 0);
    }

    // A playlist at the root of the tree holding every track has only relative
    // lines, and still names the same tracks after the whole tree has moved.
    void roundTripAfterMovingTheTree() {
        QTemporaryDir temp;
        QVERIFY(temp.isValid());
        const QString before = temp.filePath("before/collection");
        const QString after = temp.filePath("after/moved");
        // The names are deliberately out of alphabetical order, "01 One" before "00 Zero", so the
        // final comparison also proves that queue order survives.
        const QStringList names{"Rock/Album/01 One.mp3", "#9 Hash.mp3",
                                "Jazz/02.WAV",           "Rock/Album/00 Zero.mp3",
                                "  spaced.mp3",          "Caf\u00e9/\u65e5.mp3",
                                "file:odd.mp3"};
        QStringList queue;
        for (const QString& name : names) {
            queue << before + "/" + name;
            createFile(queue.last());
        }
        const QString playlist = before + "/Ondavox.m3u8";
        QString error;
        QVERIFY2(writeWholeFile(playlist, writePlaylist(queue, before), &error), qPrintable(error));

        // QDir::rename() needs the target's parent to exist but not the target itself, so only
        // "after" is created.
        QVERIFY(QDir().mkpath(temp.filePath("after")));
        QVERIFY(QDir().rename(before, after));
        const BoundedFileRead file = readBoundedFile(after + "/Ondavox.m3u8");
        QCOMPARE(file.status, BoundedFileRead::Status::Ok);
        for (const QString& line : entryLines(file.bytes))
            QVERIFY2(!line.startsWith('/') && !line.startsWith(".."), qPrintable(line));

        const PlaylistReadResult back = readPlaylistFile(file.bytes, after + "/Ondavox.m3u8");
        QStringList expected;
        for (const QString& name : names)
            expected << after + "/" + name;
        // An entry still tied to the old location would resolve under "before" and differ here.
        QCOMPARE(back.paths, expected);
        QCOMPARE(back.ignored, 0);
        for (const QString& path : back.paths)
            QVERIFY2(QFile::exists(path), qPrintable(path));
    }
};

// The .moc include that follows is needed because the Q_OBJECT class is defined in a .cpp file.
ONDAVOX_TEST_MAIN(PlaylistWriterTest)
#include "tst_playlistwriter.moc"
