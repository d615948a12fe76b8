// Files that must not stop or crash the program, through the real window and
// the real player: a FIFO, a device or a socket named like a track or a
// playlist is never opened in a way that waits, whichever way it comes in, and
// takes the missing-file failure path; an MP3 whose APE footer claims an
// impossible tag size (which aborts GStreamer's tag demuxer, in this process)
// is refused before it reaches the player. All files are made here.

#include "library/core/librarywalk.h"
#include "player/core/foldertrackwalk.h"
#include "playertestaccess.h"
#include "playlist/core/queuesession.h"
#include "tests/support/testenvironment.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QUrl>

#include <cerrno>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

QStringList messages(const QStringList& log) {
    static const QRegularExpression stamp(
        QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}  "));
    QStringList out;
    for (const QString& entry : log)
        out << entry.mid(stamp.match(entry).capturedLength());
    return out;
}

bool writeFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

bool run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

// Makes a FIFO, a device node's stand-in (a link to /dev/zero, which the
// program follows as it follows every link) or a listening Unix socket.
bool makeSpecialFile(const QString& kind, const QString& path, int* socketHandle) {
    const QByteArray name = QFile::encodeName(path);
    if (kind == QLatin1String("fifo"))
        return ::mkfifo(name.constData(), 0644) == 0;
    if (kind == QLatin1String("device"))
        return QFile::link(QStringLiteral("/dev/zero"), path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (size_t(name.size()) >= sizeof address.sun_path)
        return false;
    qstrncpy(address.sun_path, name.constData(), sizeof address.sun_path);
    *socketHandle = ::socket(AF_UNIX, SOCK_STREAM, 0);
    return *socketHandle >= 0 &&
           ::bind(*socketHandle, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
           ::listen(*socketHandle, 1) == 0;
}

// A writer waiting on a FIFO: should the program ever open the FIFO with a
// plain open(), this writer lets that open return (and closes at once, so the
// program reads an empty file and logs a header line the test rejects)
// instead of leaving the test hung. release() ends the wait when nothing
// opened the FIFO.
class FifoWriter {
public:
    explicit FifoWriter(const QString& path) : name(QFile::encodeName(path)) {
        writer = std::thread([this] {
            const int fd = ::open(name.constData(), O_WRONLY);
            if (fd >= 0)
                ::close(fd);
        });
    }
    ~FifoWriter() {
        // A reader of our own opening without waiting releases the writer.
        const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK);
        writer.join();
        if (fd >= 0)
            ::close(fd);
    }

private:
    QByteArray name;
    std::thread writer;
};

QString missingFileLine(const QString& path) {
    return QStringLiteral("Playback error: %1 - File missing or unreadable: %2. Use Next to continue.")
        .arg(QFileInfo(path).fileName(), path);
}

QStringList missingFileLog(const QString& path) {
    const QFileInfo info(path);
    return {QStringLiteral("--- OPEN %1 | size=%2 bytes | isFile=0 | readable=%3")
                .arg(QDir::toNativeSeparators(path))
                .arg(info.exists() ? info.size() : 0)
                .arg(info.isReadable() ? 1 : 0),
            QStringLiteral("QFile open error: Not a regular file (FIFO, device or socket); "
                           "not opened"),
            QStringLiteral("FAIL: File missing or unreadable: ") + path};
}

QByteArray apeFooter(quint32 size, quint32 flags) {
    QByteArray footer("APETAGEX");
    for (const quint32 value : {quint32(2000), size, quint32(0), flags}) {
        for (int shift = 0; shift < 32; shift += 8)
            footer.append(char((value >> shift) & 0xff));
    }
    return footer + QByteArray(8, '\0');
}

} // namespace

class UnsafeFilesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void specialTrackFailsWithoutWaiting_data();
    void specialTrackFailsWithoutWaiting();
    void specialFilesAreNoTracksFromOutside_data();
    void specialFilesAreNoTracksFromOutside();
    void openedFolderIsWalkedInTreeOrder();
    void openedLinkAndUndecodableFolderNames();
    void refusalsSaySoWithCounts();
    void impossibleApeFooterIsRefused_data();
    void impossibleApeFooterIsRefused();

private:
    QTemporaryDir media;
    QByteArray mp3;
};

void UnsafeFilesTest::initTestCase() {
    QVERIFY(media.isValid());
    const QString wav = media.filePath(QStringLiteral("source.wav"));
    const QString tone = media.filePath(QStringLiteral("tone.mp3"));
    QVERIFY(run(QStringLiteral("sox"),
                {"-n", "-r", "44100", "-c", "2", wav, "synth", "2", "sine", "440"}));
    QVERIFY(run(QStringLiteral("lame"), {"--quiet", wav, tone}));
    QFile file(tone);
    QVERIFY(file.open(QIODevice::ReadOnly));
    mp3 = file.readAll();
    QVERIFY(mp3.size() > 1000);
}

void UnsafeFilesTest::specialTrackFailsWithoutWaiting_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("way");
    for (const char* kind : {"fifo", "device", "socket"}) {
        for (const char* way : {"queue", "playlist", "session"})
            QTest::newRow(QByteArray(kind) + " by " + way) << kind << way;
    }
}

// However the entry came in, playing it logs the open record, says why the
// file was not opened and fails with the missing-file line; nothing waits.
void UnsafeFilesTest::specialTrackFailsWithoutWaiting() {
    QFETCH(QString, kind);
    QFETCH(QString, way);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("special.mp3"));
    int socketHandle = -1;
    QVERIFY(makeSpecialFile(kind, path, &socketHandle));
    std::unique_ptr<FifoWriter> writer;
    if (kind == QLatin1String("fifo"))
        writer = std::make_unique<FifoWriter>(path);

    QSettings().setValue(QStringLiteral("queue/restore"), way == QLatin1String("session"));
    QFile::remove(queueSessionPath());
    if (way == QLatin1String("session"))
        QCOMPARE(saveQueueSessionFile(queueSessionPath(), {path}, path).status,
                 QueueSessionSave::Status::Saved);
    {
        MainWindow window;
        PlayerTestAccess w(window);
        if (way == QLatin1String("queue")) {
            w.appendToQueue({path});
            w.playTrack(path);
        } else if (way == QLatin1String("playlist")) {
            const QString playlist = dir.filePath(QStringLiteral("list.m3u8"));
            QVERIFY(writeFile(playlist, "special.mp3\n"));
            window.openPaths({playlist});
        } else {
            QCOMPARE(w.queuePaths(), QStringList{path});
            QCOMPARE(w.currentTrackPath(), path);
            w.togglePlayPause();
        }
        QCOMPARE(w.queuePaths(), QStringList{path});
        QCOMPARE(w.playerStatus(), missingFileLine(path));
        QCOMPARE(messages(w.log()), missingFileLog(path));
        QVERIFY(!w.player());
        QSettings().setValue(QStringLiteral("queue/restore"), false);
    }
    writer.reset();
    if (socketHandle >= 0)
        ::close(socketHandle);
}

void UnsafeFilesTest::specialFilesAreNoTracksFromOutside_data() {
    QTest::addColumn<QString>("kind");
    for (const char* kind : {"fifo", "device", "socket"})
        QTest::newRow(kind) << kind;
}

// From the command line, a second start or a drop: a special file named like a
// track or a playlist, or one inside a dropped folder, is no track; the real
// track beside it is queued.
void UnsafeFilesTest::specialFilesAreNoTracksFromOutside() {
    QFETCH(QString, kind);
    QTemporaryDir dir;
    const QString track = dir.filePath(QStringLiteral("a.mp3"));
    QVERIFY(writeFile(track, mp3));
    int sockets[2] = {-1, -1};
    const QString asTrack = dir.filePath(QStringLiteral("b.mp3"));
    const QString asPlaylist = dir.filePath(QStringLiteral("c.m3u8"));
    QVERIFY(makeSpecialFile(kind, asTrack, &sockets[0]));
    QVERIFY(makeSpecialFile(kind, asPlaylist, &sockets[1]));
    std::unique_ptr<FifoWriter> trackWriter;
    std::unique_ptr<FifoWriter> playlistWriter;
    if (kind == QLatin1String("fifo")) {
        trackWriter = std::make_unique<FifoWriter>(asTrack);
        playlistWriter = std::make_unique<FifoWriter>(asPlaylist);
    }
    {
        MainWindow window;
        PlayerTestAccess w(window);
        window.openPaths({asTrack, asPlaylist});
        w.dropUrls({QUrl::fromLocalFile(asTrack), QUrl::fromLocalFile(asPlaylist)});
        QCOMPARE(w.queuePaths(), QStringList());
        w.dropUrls({QUrl::fromLocalFile(dir.path())});
        QCOMPARE(w.queuePaths(), QStringList{track});
        window.openPaths({dir.path()});
        QCOMPARE(w.queuePaths(), QStringList{track});
    }
    trackWriter.reset();
    playlistWriter.reset();
    for (const int handle : sockets) {
        if (handle >= 0)
            ::close(handle);
    }
}

// An opened folder gives its supported tracks in the library tree's order
// (folders first, natural order), without hidden entries, links or other files.
void UnsafeFilesTest::openedFolderIsWalkedInTreeOrder() {
    QTemporaryDir dir;
    const QDir root(dir.path());
    for (const char* folder : {"Album 10", "Album 9", ".hidden", "Album 9/Disc 2"})
        QVERIFY(root.mkpath(QLatin1String(folder)));
    for (const char* file : {"b.mp3", "a10.wav", "a9.MP3", "notes.txt", ".secret.mp3",
                             "Album 10/x.mp3", "Album 9/track 2.mp3", "Album 9/track 10.mp3",
                             "Album 9/Disc 2/z.wav", ".hidden/h.mp3"})
        QVERIFY(writeFile(root.filePath(QLatin1String(file)), "x"));
    QVERIFY(QFile::link(root.filePath("b.mp3"), root.filePath("link.mp3")));
    QVERIFY(QFile::link(root.filePath("Album 9"), root.filePath("Linked folder")));
    MainWindow window;
    PlayerTestAccess w(window);
    window.openPaths({dir.path()});
    QStringList expected;
    for (const char* file : {"Album 9/Disc 2/z.wav", "Album 9/track 2.mp3", "Album 9/track 10.mp3",
                             "Album 10/x.mp3", "a9.MP3", "a10.wav", "b.mp3"})
        expected << root.filePath(QLatin1String(file));
    QCOMPARE(w.queuePaths(), expected);
    w.stopPlayback(true);
}

// An opened folder may itself be a link (the user chose it), where the
// library root is not followed, as no link below either root is. A track below
// a folder whose name does not decode is unrepresentable, as one so named is.
void UnsafeFilesTest::openedLinkAndUndecodableFolderNames() {
    QTemporaryDir dir;
    const QDir root(dir.path());
    QVERIFY(root.mkpath(QStringLiteral("Real/Sub")));
    QVERIFY(writeFile(root.filePath("Real/a.mp3"), "x"));
    QVERIFY(writeFile(root.filePath("Real/Sub/b.wav"), "x"));
    const QByteArray undecodable = QFile::encodeName(root.filePath("Real")) + "/\xfc Disc";
    QVERIFY(::mkdir(undecodable.constData(), 0755) == 0);
    // QTemporaryDir cannot name what is in it to remove it.
    struct Removal {
        QByteArray folder;
        ~Removal() {
            for (const char* name : {"/c.mp3", "/notes.txt"})
                ::unlink((folder + name).constData());
            ::rmdir(folder.constData());
        }
    } removal{undecodable};
    for (const char* name : {"/c.mp3", "/notes.txt"}) {
        const int fd = ::open((undecodable + name).constData(), O_WRONLY | O_CREAT, 0644);
        QVERIFY(fd >= 0);
        ::close(fd);
    }
    const QString opened = root.filePath(QStringLiteral("Opened"));
    QVERIFY(QFile::link(root.filePath("Real"), opened));

    FolderTrackWalk walk(opened);
    QVERIFY(walk.step(QDeadlineTimer(QDeadlineTimer::Forever)));
    QStringList tracks = walk.relativeTracks();
    tracks.sort();
    QCOMPARE(tracks, QStringList({"Sub/b.wav", "a.mp3"}));
    QCOMPARE(walk.unrepresentableTracks().size(), 1);
    const QString refused = walk.unrepresentableTracks().constFirst();
    QVERIFY2(refused.startsWith(opened + "/") && refused.endsWith(" Disc/c.mp3"), qPrintable(refused));

    LibraryWalk libraryWalk(opened);
    QVERIFY(!libraryWalk.hasNext());
}

// Tracks whose names the file system's encoding cannot decode and playlists
// over the size limit are refused, and the status bar and the log say so.
void UnsafeFilesTest::refusalsSaySoWithCounts() {
    QTemporaryDir dir;
    const QString good = dir.filePath(QStringLiteral("good.mp3"));
    QVERIFY(writeFile(good, mp3));
    for (const QByteArray& name : {QByteArray("\xff.mp3"), QByteArray("b\xfe\xfd.wav")}) {
        const int fd = ::open((QFile::encodeName(dir.path()) + '/' + name).constData(),
                              O_WRONLY | O_CREAT, 0644);
        QVERIFY(fd >= 0);
        ::close(fd);
    }
    const QString big = dir.filePath(QStringLiteral("big.m3u8"));
    QVERIFY(writeFile(big, "good.mp3\n"));
    QVERIFY(QFile(big).resize(33554433));

    for (const char* way : {"command line", "drop"}) {
        MainWindow window;
        PlayerTestAccess w(window);
        if (qstrcmp(way, "drop") == 0)
            w.dropUrls({QUrl::fromLocalFile(dir.path()), QUrl::fromLocalFile(big)});
        else
            window.openPaths({dir.path(), big});
        QCOMPARE(w.queuePaths(), QStringList{good});
        const QString names = QStringLiteral(
            "2 files not queued: their names cannot be represented in the file system's "
            "encoding.");
        const QString oversized =
            QStringLiteral("Playlist not opened: %1 is 33554433 bytes, more than 32 MiB.").arg(big);
        const QStringList log = messages(w.log());
        QVERIFY2(log.contains(names) && log.contains(oversized), qPrintable(log.join('\n')));
        QCOMPARE(log.filter(QStringLiteral("Not queued: ")).size(), 2);
        QCOMPARE(w.statusMessage(), names);
    }
}

void UnsafeFilesTest::impossibleApeFooterIsRefused_data() {
    QTest::addColumn<QByteArray>("tail");
    QTest::addColumn<bool>("refused");
    // The size counts the items and the footer; the header flag adds 32 bytes.
    QTest::newRow("size 0xffffffff (wraps in the demuxer)")
        << apeFooter(0xffffffffu, 0xffffffffu) << true;
    QTest::newRow("size 0xffffffe0 (wraps to 0)") << apeFooter(0xffffffe0u, 0) << true;
    QTest::newRow("wrapping size before an ID3v1 tag")
        << apeFooter(0xfffffff0u, 0) + "TAG" + QByteArray(125, '\0') << true;
    QTest::newRow("size below the footer's own") << apeFooter(16, 0) << true;
    QTest::newRow("tag beyond the start of the file") << apeFooter(0x01000000, 0) << true;
    QTest::newRow("a footer-only tag") << apeFooter(32, 0) << false;
    QTest::newRow("a footer-only tag before ID3v1")
        << apeFooter(32, 0) + "TAG" + QByteArray(125, '\0') << false;
    QTest::newRow("an ID3v1 tag alone") << QByteArray("TAG") + QByteArray(125, '\0') << false;
}

// A refused file shows the error line and its log entry and never reaches the
// player; the process would abort here if it did. A sound one plays.
void UnsafeFilesTest::impossibleApeFooterIsRefused() {
    QFETCH(QByteArray, tail);
    QFETCH(bool, refused);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tagged.mp3"));
    QVERIFY(writeFile(path, mp3 + tail));
    MainWindow window;
    PlayerTestAccess w(window);
    w.appendToQueue({path});
    w.playTrack(path);
    if (refused) {
        const QString message = QStringLiteral("Damaged APE tag at the end of the file: ") + path;
        QCOMPARE(w.playerStatus(), QStringLiteral("Playback error: tagged.mp3 - %1. Use Next to "
                                                  "continue.")
                                       .arg(message));
        QCOMPARE(messages(w.log()).last(), QStringLiteral("FAIL: ") + message);
        QVERIFY(!w.player());
        return;
    }
    QVERIFY(QTest::qWaitFor(
        [&] { return w.playerStatus() == QLatin1String("Playing: tagged.mp3"); }, 20000));
    w.stopPlayback(true);
}

ONDAVOX_TEST_MAIN(UnsafeFilesTest)
#include "tst_unsafefiles.moc"
