/*
 * Hands raw bytes, a playlist folder and a suffix to the playlist reader and checks the status,
 * the absolute paths and the count of ignored lines that come back. No case creates a file, so
 * paths are judged by their text alone. The suffix decides whether bytes that are not UTF-8 may be
 * read in the local encoding, and the folder is the base for relative lines. Expected paths are
 * built with absoluteTestPath() and the folder constant, except where a row states the path rules
 * of one system.
 */
#include "playlist/core/boundedfile.h"
#include "playlist/core/playlistreader.h"
#include "tests/support/absolutetestpath.h"
#include "tests/support/testenvironment.h"

#include <QApplication>
#include <QTextCodec>

Q_DECLARE_METATYPE(PlaylistReadResult::Status)

namespace {

using ondavox::test::absoluteTestPath;

// Two levels deep, so the rows can climb to a sibling folder ("../pop") and also past the root.
const QString folder = absoluteTestPath("/lists/rock");

// Turns the rooted paths of the expected lists into what counts as absolute on the system the test
// runs on.
QStringList absolute(const QStringList& rootedPaths) {
    QStringList paths;
    for (const QString& path : rootedPaths)
        paths << absoluteTestPath(path);
    return paths;
}

QStringList inFolder(const QStringList& names) {
    QStringList paths;
    for (const QString& name : names)
        paths << folder + "/" + name;
    return paths;
}

// Restores the process's local 8-bit codec when a test changed it.
class LocaleCodecGuard {
public:
    // The locale codec is global to the process. The initialiser saves the old one before the body
    // replaces it.
    explicit LocaleCodecGuard(const char* name) : previous(QTextCodec::codecForLocale()) {
        QTextCodec::setCodecForLocale(QTextCodec::codecForName(name));
    }
    // Runs on an early return too, so a failed QCOMPARE does not leave the changed codec to later
    // cases.
    ~LocaleCodecGuard() { QTextCodec::setCodecForLocale(previous); }

private:
    // Not owned: Qt keeps the codec objects, so this pointer is never deleted here.
    QTextCodec* previous;
};

} // namespace

class PlaylistReaderTest : public QObject {
    Q_OBJECT

private slots:
    void readsEntries_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<int>("ignored");

        // Blank lines, lines of only spaces or tabs and "#" lines, even indented ones, are skipped
        // without being counted as ignored.
        QTest::newRow("extended m3u")
            << QByteArray("#EXTM3U\n"
                          "#EXTINF:241,Artist - First\n"
                          "Album/01 First.mp3\n"
                          "\n"
                          "   \t\n"
                          "  #EXTINF:-1,indented directive\n"
                          "#PLAYLIST:whatever\n"
                          "Album/02 Second.wav\n")
            << inFolder({"Album/01 First.mp3", "Album/02 Second.wav"}) << 0;
        QTest::newRow("empty file") << QByteArray() << QStringList() << 0;
        QTest::newRow("only comments")
            << QByteArray("#EXTM3U\n#EXTINF:1,x\n\n") << QStringList() << 0;
        // Absolute lines are cleaned as well: ".." and repeated slashes go away, and climbing
        // above the root stops there, so "/../../x.mp3" becomes "/x.mp3".
        QTest::newRow("absolute entries kept")
            << QByteArray("/music/a.mp3\n/music/sub/../b.wav\n/music///c.mp3\n/../../x.mp3\n")
            << absolute({"/music/a.mp3", "/music/b.wav", "/music/c.mp3", "/x.mp3"}) << 0;
        // The last line climbs four levels from a folder two levels deep. The surplus steps are
        // dropped and it ends at "/d.mp3".
        QTest::newRow("relative entries resolved and cleaned")
            << QByteArray("./a.mp3\n../pop/b.mp3\nx//y/./c.mp3\n../../../../d.mp3\n")
            << QStringList{folder + "/a.mp3", absoluteTestPath("/lists/pop/b.mp3"),
                           folder + "/x/y/c.mp3", absoluteTestPath("/d.mp3")}
            << 0;
        QTest::newRow("windows separators")
            << QByteArray("Album\\Disc 1\\01.mp3\r\n..\\pop\\02.WAV\r\n")
            << QStringList{folder + "/Album/Disc 1/01.mp3", absoluteTestPath("/lists/pop/02.WAV")}
            << 0;
        // Lines are not trimmed. "trail.mp3 " therefore has the suffix "mp3 " with a space, which
        // is not supported, and is the one ignored line.
        QTest::newRow("spaces belong to the path")
            << QByteArray(" lead.mp3\ntrail.mp3 \n\ttab.mp3\n")
            << inFolder({" lead.mp3", "\ttab.mp3"}) << 1;
        // Only the last suffix of the file name counts, in any case. Ignored are c.flac, d.m4a,
        // noext, folder.mp3/track (the dot is in the folder) and album.mp3.txt, five in all. A
        // bare ".mp3" is accepted.
        QTest::newRow("suffixes") << QByteArray("a.MP3\nb.Wav\nc.flac\nd.m4a\nnoext\n"
                                                "folder.mp3/track\n.mp3\nalbum.mp3.txt\n")
                                  << inFolder({"a.MP3", "b.Wav", ".mp3"}) << 5;
        QTest::newRow("web addresses")
            << QByteArray("http://radio.example/stream.mp3\nhttps://x.example/a.mp3\n"
                          "rtsp://cam/b.wav\nsub/mms://c.mp3\nlocal.mp3\n")
            << inFolder({"local.mp3"}) << 4;
        // The scheme and "localhost" match in any case, and percent codes are decoded: "%20" to a
        // space, "%23" to "#". The two ignored lines are the one with another host and the .ogg
        // file. "file:relative.mp3" is resolved against the playlist's folder.
        QTest::newRow("file urls")
            << QByteArray("file:///music/a.mp3\n"
                          "FILE:///music/b.mp3\n"
                          "file://localhost/music/c.mp3\n"
                          "file://LOCALHOST/music/d.mp3\n"
                          "file:///music/with%20space%23.mp3\n"
                          "file://fileserver/share/e.mp3\n"
                          "file:///music/f.ogg\n"
                          "file:relative.mp3\n")
            << absolute({"/music/a.mp3", "/music/b.mp3", "/music/c.mp3", "/music/d.mp3",
                         "/music/with space#.mp3", "/lists/rock/relative.mp3"})
            << 2;
        // The length is passed because the constructor would otherwise stop at the NUL: 8 bytes
        // for the first line and 6 for the second make 14.
        QTest::newRow("nul character")
            << QByteArray("a\0b.mp3\nc.mp3\n", 14) << inFolder({"c.mp3"}) << 1;
        // Lines are compared after they are resolved, so the first three are the same path and two
        // of them are ignored. "A.mp3" differs in case and stays a separate track.
        QTest::newRow("duplicates") << QByteArray("sub/a.mp3\n/lists/rock/sub/a.mp3\n"
                                                  "./sub/../sub/a.mp3\nsub/A.mp3\n")
                                    << inFolder({"sub/a.mp3", "sub/A.mp3"}) << 2;
        // "./" hides the "#" from the comment rule. The spaces after it still belong to the name.
        QTest::newRow("hash names behind ./") << QByteArray("./#1 Hit.mp3\n./  #2.mp3\n")
                                              << inFolder({"#1 Hit.mp3", "  #2.mp3"}) << 0;
        // Qt treats paths starting with ":/" as built-in resources, so such a line must be joined
        // to the folder and not be taken as absolute.
        QTest::newRow("resource-like names stay files")
            << QByteArray(":/icons/a.mp3\n") << inFolder({":/icons/a.mp3"}) << 0;
        // After one CR is removed the first line is still "a.mp3\r", whose suffix is not
        // supported. The last line loses its CR although no LF follows it.
        QTest::newRow("only one CR removed")
            << QByteArray("a.mp3\r\r\nb.mp3\r") << inFolder({"b.mp3"}) << 1;
        QTest::newRow("utf-8 names") << QByteArray("Caf\xc3\xa9/\xe6\x97\xa5\xe6\x9c\xac.mp3\n")
                                     << inFolder({QString::fromUtf8("Café/日本.mp3")}) << 0;
    }

    void readsEntries() {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, paths);
        QFETCH(int, ignored);
        // Each row is valid UTF-8, so both suffixes must give the same result. The list holds
        // plain C strings, and a QString is made from each in turn.
        for (const QString suffix : {"m3u8", "m3u"}) {
            const PlaylistReadResult result = readPlaylist(content, folder, suffix);
            QCOMPARE(result.status, PlaylistReadResult::Status::Ok);
            QCOMPARE(result.paths, paths);
            QCOMPARE(result.ignored, ignored);
        }
    }

    // A byte-order mark, CRLF line ends and a missing final line end change nothing.
    void framingVariantsReadLikeCleanFiles_data() {
        QTest::addColumn<QByteArray>("content");
        // Holds each kind of line once: comments, a blank line, two tracks and a web address. The
        // address is the one ignored entry that each variant must still report.
        const QByteArray clean("#EXTM3U\n#EXTINF:10,T\na.mp3\n\nb/c.wav\nhttp://x/y.mp3\n");
        QTest::newRow("clean") << clean;
        QTest::newRow("bom") << "\xef\xbb\xbf" + clean;
        // replace() changes the array it is called on, so it works on a copy and leaves the clean
        // text for the next rows.
        QTest::newRow("crlf") << QByteArray(clean).replace("\n", "\r\n");
        QTest::newRow("bom crlf") << "\xef\xbb\xbf" + QByteArray(clean).replace("\n", "\r\n");
        QTest::newRow("no final lf") << clean.left(clean.size() - 1);
        QByteArray crlf = QByteArray(clean).replace("\n", "\r\n");
        // The first chop removes the last LF and leaves a lone CR at the end; the second removes
        // that CR as well. The two rows differ in this one byte.
        crlf.chop(1);
        QTest::newRow("final cr without lf") << crlf;
        crlf.chop(1);
        QTest::newRow("no final crlf") << crlf;
    }

    void framingVariantsReadLikeCleanFiles() {
        QFETCH(QByteArray, content);
        const PlaylistReadResult result = readPlaylist(content, folder, "m3u8");
        QCOMPARE(result.status, PlaylistReadResult::Status::Ok);
        QCOMPARE(result.paths, inFolder({"a.mp3", "b/c.wav"}));
        QCOMPARE(result.ignored, 1);
    }

    void onlyOneByteOrderMarkIsDropped() {
        // The literal is split because "a" is a hexadecimal digit: written together, the escape
        // "\xbf" would swallow the first letter of the file name.
        const PlaylistReadResult result = readPlaylist("\xef\xbb\xbf\xef\xbb\xbf"
                                                       "a.mp3\n",
                                                       folder, "m3u8");
        // The second mark is decoded as U+FEFF and becomes the first character of the name.
        QCOMPARE(result.paths, inFolder({QString(QChar(0xFEFF)) + "a.mp3"}));
    }

    void legacyEncodingOnlyForM3u_data() {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("m3u") << "m3u" << true;
        QTest::newRow("M3U") << "M3U" << true;
        // Without a suffix there is no promise of UTF-8, so the local encoding is accepted as for
        // m3u.
        QTest::newRow("no suffix") << "" << true;
        QTest::newRow("m3u8") << "m3u8" << false;
        QTest::newRow("M3U8") << "M3U8" << false;
    }

    void legacyEncodingOnlyForM3u() {
        QFETCH(QString, suffix);
        QFETCH(bool, accepted);
        // The test runs under a UTF-8 locale; stand in a Western code page.
        LocaleCodecGuard codec("ISO-8859-1");
        // Bytes such as F6 before "r" are not valid UTF-8, so this text can only be read through
        // the local codec. The folder name also checks that the backslash is turned round after
        // decoding.
        const QByteArray latin1("#EXTM3U\r\n#EXTINF:200,Bj\xf6rk\r\n"
                                "M\xfasica\\Caf\xe9 del Mar.mp3\r\n");
        const PlaylistReadResult result = readPlaylist(latin1, folder, suffix);
        if (!accepted) {
            QCOMPARE(result.status, PlaylistReadResult::Status::InvalidUtf8);
            QVERIFY(result.paths.isEmpty());
            return;
        }
        QCOMPARE(result.status, PlaylistReadResult::Status::Ok);
        QCOMPARE(result.paths, inFolder({QString::fromUtf8("Música/Café del Mar.mp3")}));
    }

    void incompleteUtf8IsInvalid() {
        // C3 opens a two-byte character and the content ends there. A cut-off character at the
        // very end must be noticed too.
        const PlaylistReadResult result = readPlaylist("a.mp3\n\xc3", folder, "m3u8");
        QCOMPARE(result.status, PlaylistReadResult::Status::InvalidUtf8);
    }

    void sizeLimit() {
        // Builds content of exactly the limit. The first six bytes are swapped for "a.mp3" and a
        // line end, also six bytes, so the size stays the same and the rest is one very long
        // comment. That must load, and a single byte more must not.
        QByteArray content(int(ownFileByteLimit), '#');
        content.replace(0, 6, "a.mp3\n");
        PlaylistReadResult result = readPlaylist(content, folder, "m3u8");
        QCOMPARE(result.status, PlaylistReadResult::Status::Ok);
        QCOMPARE(result.paths, inFolder({"a.mp3"}));
        content.append('\n');
        result = readPlaylist(content, folder, "m3u8");
        QCOMPARE(result.status, PlaylistReadResult::Status::TooLarge);
        QVERIFY(result.paths.isEmpty());
    }

    void folderAndSuffixFromThePlaylistPath() {
        const PlaylistReadResult result =
            readPlaylistFile("x.mp3\n\xe9.mp3\n", folder + "/old.M3U8");
        QCOMPARE(result.status, PlaylistReadResult::Status::InvalidUtf8);
        const PlaylistReadResult utf8 = readPlaylistFile("x.mp3\n", folder + "/new.m3u8");
        QCOMPARE(utf8.paths, inFolder({"x.mp3"}));
        // For a playlist in the root the folder already ends with a slash, and the result must not
        // get a second one.
        const PlaylistReadResult root = readPlaylistFile("x.mp3\n", absoluteTestPath("/root.m3u"));
        QCOMPARE(root.paths, QStringList{absoluteTestPath("/x.mp3")});
    }

    // Rooted and drive-relative lines follow the path rules of the system the
    // program runs on: on Windows a rooted line lies on the playlist folder's
    // drive or UNC share, and "C:a.mp3" (relative to a current folder of drive
    // C, which a playlist cannot know) is ignored.
    void rootedLinesFollowTheSystemsRules_data() {
        QTest::addColumn<QString>("playlistFolder");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<int>("ignored");
#ifdef Q_OS_WIN
        QTest::newRow("rooted line in a UNC folder")
            << "//server/share/lists" << QByteArray("/music/a.mp3\n")
            << QStringList{"//server/share/music/a.mp3"} << 0;
        // A server and its share together act as the root. ".." stops there: three steps up from
        // "lists" still end in "//server/share".
        QTest::newRow("UNC share is the root")
            << "//server/share/lists" << QByteArray("/../a.mp3\n../../../b.mp3\nc.mp3\n")
            << QStringList{"//server/share/a.mp3", "//server/share/b.mp3",
                           "//server/share/lists/c.mp3"}
            << 0;
        QTest::newRow("rooted line on the folder's drive")
            << "D:/lists/rock" << QByteArray("/music/a.mp3\n\\music\\b.mp3\n")
            << QStringList{"D:/music/a.mp3", "D:/music/b.mp3"} << 0;
        QTest::newRow("absolute lines kept in a UNC folder")
            << "//server/share/lists" << QByteArray("//other/music/a.mp3\nE:/b.mp3\n")
            << QStringList{"//other/music/a.mp3", "E:/b.mp3"} << 0;
        // The second line names the same drive as the playlist's folder and is ignored all the
        // same. Only c.mp3 is left, with a count of 2.
        QTest::newRow("drive-relative lines ignored")
            << "D:/lists" << QByteArray("C:a.mp3\nd:sub/b.mp3\nc.mp3\n")
            << QStringList{"D:/lists/c.mp3"} << 2;
#else
        // Here a doubled leading slash has no meaning of its own, so a rooted line starts from the
        // real root and takes nothing from the folder.
        QTest::newRow("rooted line in a folder named like a UNC path")
            << "//server/share/lists" << QByteArray("/music/a.mp3\n") << QStringList{"/music/a.mp3"}
            << 0;
        QTest::newRow("doubled leading slash")
            << "/lists" << QByteArray("//music///c.mp3\n") << QStringList{"/music/c.mp3"} << 0;
        QTest::newRow("a colon is part of a file name")
            << "/lists" << QByteArray("C:a.mp3\n") << QStringList{"/lists/C:a.mp3"} << 0;
#endif
    }

    void rootedLinesFollowTheSystemsRules() {
        QFETCH(QString, playlistFolder);
        QFETCH(QByteArray, content);
        QFETCH(QStringList, paths);
        QFETCH(int, ignored);
        const PlaylistReadResult result = readPlaylist(content, playlistFolder, "m3u8");
        QCOMPARE(result.paths, paths);
        QCOMPARE(result.ignored, ignored);
    }
};

ONDAVOX_TEST_MAIN(PlaylistReaderTest)
#include "tst_playlistreader.moc"
