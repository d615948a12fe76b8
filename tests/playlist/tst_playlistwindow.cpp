// The playlist menu and the queue session in the real main window: the file
// dialogs and message boxes are answered as a user would, and the queue, the
// current track, the settings and the files on disk are checked afterwards.

#include "dialogscript.h"
#include "filesizelimit.h"
#include "playlist/core/queuesession.h"
#include "playlisttestaccess.h"
#include "tests/support/absolutetestpath.h"
#include "tests/support/testenvironment.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QTextCodec>

using ondavox::test::absoluteTestPath;

// Linux's /proc/self/mem opens, reports no size and fails on the first read:
// the read error the cases need. Windows has no such file.
#ifdef Q_OS_WIN
#define SKIP_WITHOUT_PROC_SELF_MEM() QSKIP("needs /proc/self/mem for a read error")
#else
// Expands to nothing here, so the calling case simply goes on to use the file.
#define SKIP_WITHOUT_PROC_SELF_MEM()
#endif

namespace {

// A "file:" line as a hand-written playlist has it: "file://" and the path as
// it is, with the "/" before a Windows drive ("file:///C:/...").
QByteArray fileUrlWithoutEncoding(const QString& path) {
    return "file://" + QByteArray(path.startsWith('/') ? "" : "/") + QFile::encodeName(path);
}

// Shown in the status bar when no restore was tried, either because there is no session file or
// because the box is not ticked.
const QString startupMessage = QStringLiteral("Choose a music folder and play a selection.");

// Makes the parent folders first, so a case can name a nested path at once. If that fails, open()
// fails and the result is false; a short or failed write also gives false.
bool writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Returns a marker and not an empty array for a file that cannot be opened, so a missing file is
// never mistaken for an empty one.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Gives an empty string while the key is not set. The cases use this to prove that a refused or
// cancelled action did not store a folder.
QString lastFolder() {
    return QSettings().value(QStringLiteral("playlist/lastFolder")).toString();
}

// A row is marked only with both the bold font and an icon. A row outside the list has no item and
// counts as not marked.
bool isMarked(QListWidget* list, int row) {
    QListWidgetItem* item = list->item(row);
    return item && item->font().weight() == QFont::Bold && !item->icon().isNull();
}

// Used beside isMarked() to show that no second row kept its mark.
int markedRows(QListWidget* list) {
    int marked = 0;
    for (int row = 0; row < list->count(); ++row)
        marked += isMarked(list, row) ? 1 : 0;
    return marked;
}

// The version and the tracks are JSON values and not plain types, so that a row can build sessions
// with a wrong type, such as the version as a string.
QByteArray sessionJson(const QJsonValue& version, const QJsonValue& tracks,
                       const QString& current) {
    QJsonObject object;
    object.insert(QStringLiteral("version"), version);
    object.insert(QStringLiteral("tracks"), tracks);
    object.insert(QStringLiteral("current"), current);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace

class PlaylistWindowTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void replaceAsksBeforeReplacing_data();
    void replaceAsksBeforeReplacing();
    void appendKeepsQueueAndCurrentTrack();
    void refusedPlaylistChangesNothing_data();
    void refusedPlaylistChangesNothing();
    void legacyM3uLoadsThroughLocalEncoding();
    void dialogsStartInLastFolder();

    void saveNamesAndOverwriteQuestion_data();
    void saveNamesAndOverwriteQuestion();
    void savedPlaylistLoadsBackAfterMove();
    void saveFailureKeepsOldFile_data();
    void saveFailureKeepsOldFile();
    void oversizedPlaylistIsNotWritten();
    void saveWithEmptyQueueAsksNothing();

    void sessionSavedOnCloseOnlyWhenTicked_data();
    void sessionSavedOnCloseOnlyWhenTicked();
    void sessionRestoredAtConstruction_data();
    void sessionRestoredAtConstruction();
    void sessionRoundTripThroughClose();
    void sessionWriteFailureWarnsAndCloses_data();
    void sessionWriteFailureWarnsAndCloses();

private:
    QString music(const QString& name) const {
        return dir->filePath(QStringLiteral("Music/") + name);
    }
    QStringList musicTracks(std::initializer_list<const char*> names) const {
        QStringList out;
        for (const char* name : names)
            out << music(QString::fromUtf8(name));
        return out;
    }
    // Held by pointer so that init() can make a new folder for each data row and cleanup() can
    // delete it.
    std::unique_ptr<QTemporaryDir> dir;
};

// Qt Test calls this before each data row. The settings and the session file outlive a window, and
// a new window reads them while it is constructed, so leftovers would change the next case.
void PlaylistWindowTest::init() {
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    QSettings settings;
    settings.remove(QStringLiteral("playlist/lastFolder"));
    settings.remove(QStringLiteral("queue/restore"));
    QFile::remove(queueSessionPath());
}

void PlaylistWindowTest::cleanup() {
    // A failed case may leave a plain file or folder where the session belongs.
    const QString folder = QFileInfo(queueSessionPath()).absolutePath();
    // The parent is looked at first: while it is a plain file, nothing can lie below it. A folder
    // in the session's place needs removeRecursively(), as QFile::remove() does not delete
    // folders.
    if (QFileInfo(folder).isFile())
        QFile::remove(folder);
    if (QFileInfo(queueSessionPath()).isDir())
        QDir(queueSessionPath()).removeRecursively();
    QFile::remove(queueSessionPath());
    dir.reset();
}

// ---- Loading ----

void PlaylistWindowTest::replaceAsksBeforeReplacing_data() {
    QTest::addColumn<bool>("queueFilled");
    QTest::addColumn<int>("answer"); // the button pressed in the question, if one is asked
    QTest::addColumn<bool>("replaced");

    QTest::newRow("filled queue, Yes") << true << int(QMessageBox::Yes) << true;
    QTest::newRow("filled queue, No") << true << int(QMessageBox::No) << false;
    QTest::newRow("empty queue, no question") << false << int(QMessageBox::NoButton) << true;
}

void PlaylistWindowTest::replaceAsksBeforeReplacing() {
    QFETCH(bool, queueFilled);
    QFETCH(int, answer);
    QFETCH(bool, replaced);

    const QStringList old = musicTracks({"Old/a.mp3", "Old/b.mp3"});
    // Lies beside "Music" and not in it, so the entries have to climb with "../".
    const QString playlist = dir->filePath(QStringLiteral("Lists/new.m3u8"));
    QVERIFY(writeFile(playlist, "#EXTM3U\n#EXTINF:12,New - One\n../Music/New/one.mp3\n"
                                "../Music/Old/b.mp3\nhttp://radio.example/stream.mp3\n"));

    MainWindow window;
    PlaylistTestAccess w(window);
    if (queueFilled) {
        w.appendToQueue(old);
        // The current track is also in the new playlist. A confirmed replacement must clear it all
        // the same.
        w.markCurrentTrack(old.at(1));
    }
    const QStringList before = w.queuePaths();

    DialogScript script;
    script.chooseFile(playlist);
    if (queueFilled)
        script.press(QMessageBox::StandardButton(answer));
    w.loadPlaylist(false);
    QVERIFY(script.allStepsTaken());

    // A box is written as "kind|title|text". With an empty queue there is nothing to lose, so no
    // question may appear.
    QStringList expectedBoxes;
    if (queueFilled)
        expectedBoxes << "question|Replace queue|Replace the current queue and stop playback?";
    QCOMPARE(script.boxes(), expectedBoxes);

    if (replaced) {
        // b.mp3 was in the old queue but counts as added, because the replacement starts from an
        // empty list. The web address is the one ignored entry.
        QCOMPARE(w.queuePaths(), musicTracks({"New/one.mp3", "Old/b.mp3"}));
        QCOMPARE(w.currentTrackPath(), QString());
        QCOMPARE(markedRows(w.queueList()), 0);
        QCOMPARE(w.playerStatus(), QString("Ready"));
        QCOMPARE(w.statusMessage(),
                 QString("Playlist: 2 tracks added, 1 ignored or already queued."));
        QCOMPARE(lastFolder(), dir->filePath("Lists"));
    } else {
        QCOMPARE(w.queuePaths(), before);
        QCOMPARE(w.currentTrackPath(), old.at(1));
        QVERIFY(isMarked(w.queueList(), 1));
        // A declined replacement does not store the playlist's folder, although the file was
        // chosen in the dialog.
        QCOMPARE(lastFolder(), QString());
    }
    QVERIFY(w.player() == nullptr);
}

void PlaylistWindowTest::appendKeepsQueueAndCurrentTrack() {
    const QStringList old = musicTracks({"A/one.mp3", "A/two.mp3"});
    const QString playlist = dir->filePath(QStringLiteral("Music/append.m3u"));
    // New: three.mp3 and four.WAV. Ignored: a web address, a remote file URL,
    // an unsupported suffix, a repeat inside the playlist. Already queued: two.mp3.
    QVERIFY(writeFile(playlist, "#EXTM3U\r\n"
                                "A/three.mp3\r\n"
                                "  # an indented comment\r\n"
                                "\r\n"
                                "A\\two.mp3\r\n"
                                "https://example.org/x.mp3\r\n"
                                "file://otherhost/music/x.mp3\r\n"
                                "A/cover.jpg\r\n" +
                                    QFile::encodeName(music("A/three.mp3")) + "\r\n" +
                                    fileUrlWithoutEncoding(music("A/four.WAV"))));

    MainWindow window;
    PlaylistTestAccess w(window);
    w.appendToQueue(old);
    w.markCurrentTrack(old.at(0));
    // Selects another row than the current track's, to show that the mark follows the track and
    // not the selection.
    w.queueList()->setCurrentRow(1);

    DialogScript script;
    script.chooseFile(playlist);
    w.loadPlaylist(true);
    QVERIFY(script.allStepsTaken());
    QCOMPARE(script.boxes(), QStringList());

    QCOMPARE(w.queuePaths(), old + musicTracks({"A/three.mp3", "A/four.WAV"}));
    QCOMPARE(w.currentTrackPath(), old.at(0));
    QVERIFY(isMarked(w.queueList(), 0));
    QCOMPARE(markedRows(w.queueList()), 1);
    // Five are left out: two.mp3, the web address, the remote file URL, cover.jpg and the second
    // three.mp3.
    QCOMPARE(w.statusMessage(), QString("Playlist: 2 tracks added, 5 ignored or already queued."));
    QCOMPARE(lastFolder(), dir->filePath("Music"));

    // The same playlist again adds nothing and counts every entry.
    script.chooseFile(playlist);
    // All seven entries now fail: three.mp3 twice, two.mp3 and four.WAV are already queued, and
    // the other three are not supported. The queue stays at 2 + 2 = 4 tracks.
    w.loadPlaylist(true);
    QVERIFY(script.allStepsTaken());
    QCOMPARE(w.queuePaths().size(), 4);
    QCOMPARE(w.statusMessage(), QString("Playlist: 0 tracks added, 7 ignored or already queued."));
}

void PlaylistWindowTest::refusedPlaylistChangesNothing_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content"); // "<oversized>": one byte over 32 MiB
    QTest::addColumn<QString>("box");        // empty: cancel the file dialog

    // An information box and not a warning, since the file could be read but offers nothing to
    // queue.
    const QString noEntries = QStringLiteral(
        "information|Open playlist|No supported MP3 or WAV entries. The existing queue was not "
        "changed.");
    QTest::newRow("only comments and blank lines")
        << "comments.m3u8" << QByteArray("#EXTM3U\n\n#EXTINF:1,x\n   \n") << noEntries;
    QTest::newRow("empty file") << "empty.m3u" << QByteArray() << noEntries;
    QTest::newRow("only unsupported entries")
        << "other.m3u8" << QByteArray("a.ogg\nnoSuffix\nhttp://example.org/a.mp3\nb.mp3.txt\n")
        << noEntries;
    QTest::newRow("m3u8 not UTF-8")
        << "latin.m3u8" << QByteArray("Caf\xe9/\xe9t\xe9.mp3\n")
        << "warning|Open playlist failed|The M3U8 file is not valid UTF-8.";
    QTest::newRow("over 32 MiB")
        << "huge.m3u8" << QByteArray("<oversized>")
        << "warning|Open playlist failed|Cannot read playlist or it exceeds 32 MiB.";
    QTest::newRow("missing file")
        << "<missing>" << QByteArray()
        << "warning|Open playlist failed|Cannot read playlist or it exceeds 32 MiB.";
    // "%1" is filled in by the test with the system's own error text, which differs between
    // systems.
    QTest::newRow("read error") << "<readerror>" << QByteArray()
                                << "warning|Open playlist failed|%1";
    QTest::newRow("dialog cancelled") << "cancelled.m3u8" << QByteArray("a.mp3\n") << QString();
}

void PlaylistWindowTest::refusedPlaylistChangesNothing() {
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QString, box);

    const QStringList old = musicTracks({"q/one.mp3", "q/two.wav"});
    const QString boxTemplate = box;
    // Both ways of loading must refuse alike. With a filled queue a replacement would normally ask
    // first; here the error box is the only one, so the file is judged before the question.
    for (const bool append : {false, true}) {
        // The read error row fills in its "%1" below, so each round starts again from the unfilled
        // text.
        box = boxTemplate;
        QString playlist = dir->filePath(QStringLiteral("Music/") + name);
        std::function<void()> afterAccept;
        if (name == QLatin1String("<missing>")) {
            // The dialog takes only existing files: this one goes after the
            // dialog accepted it and before the window opens it.
            playlist = dir->filePath(QStringLiteral("Music/gone.m3u8"));
            QVERIFY(writeFile(playlist, "a.mp3\n"));
            afterAccept = [playlist] { QFile::remove(playlist); };
        } else if (name == QLatin1String("<readerror>")) {
            // Opens, reports no size, and fails on the first read (EIO).
            SKIP_WITHOUT_PROC_SELF_MEM();
            playlist = dir->filePath(QStringLiteral("Music/unreadable.m3u8"));
            // The first round leaves its link behind, and QFile::link() fails when the name
            // already exists.
            QFile::remove(playlist);
            QVERIFY(QDir().mkpath(dir->filePath("Music")));
            QVERIFY(QFile::link(QStringLiteral("/proc/self/mem"), playlist));
            // Reads the link first to make sure that it does open and then fail, and to learn the
            // error text that the window should show.
            QFile probe(playlist);
            QVERIFY(probe.open(QIODevice::ReadOnly));
            char byte;
            QCOMPARE(probe.read(&byte, 1), qint64(-1));
            box = box.arg(probe.errorString());
        } else if (content == "<oversized>") {
            // Starts with a valid entry, so the file would have something to offer if its size
            // were accepted. 33,554,433 is 32 × 1024 × 1024 + 1.
            QVERIFY(writeFile(playlist, "a.mp3\n"));
            QFile file(playlist);
            QVERIFY(file.resize(33554433));
        } else {
            QVERIFY(writeFile(playlist, content));
        }

        MainWindow window;
        PlaylistTestAccess w(window);
        w.appendToQueue(old);
        w.markCurrentTrack(old.at(1));
        // A known text in the status bar shows whether the refused load wrote a message of its
        // own.
        window.statusBar()->showMessage(QStringLiteral("before"));

        DialogScript script;
        if (box.isEmpty())
            script.cancelFile();
        else
            script.chooseFile(playlist, afterAccept).press(QMessageBox::Ok);
        w.loadPlaylist(append);
        QVERIFY(script.allStepsTaken());
        QCOMPARE(script.boxes(), box.isEmpty() ? QStringList() : QStringList{box});

        // Nothing may move: not the queue, the current track and its mark, the status text or the
        // stored folder.
        QCOMPARE(w.queuePaths(), old);
        QCOMPARE(w.currentTrackPath(), old.at(1));
        QVERIFY(isMarked(w.queueList(), 1));
        QCOMPARE(w.statusMessage(), QString("before"));
        QCOMPARE(lastFolder(), QString());
    }
}

void PlaylistWindowTest::legacyM3uLoadsThroughLocalEncoding() {
    // "Café/été.mp3" in Latin-1, read on a system whose 8-bit code page is
    // Latin-1; as ".m3u8" the same bytes are refused (see above).
    QTextCodec* saved = QTextCodec::codecForLocale();
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("ISO-8859-1"));
    const QString playlist = dir->filePath(QStringLiteral("Music/legacy.m3u"));
    QVERIFY(writeFile(playlist, "#EXTM3U\r\nCaf\xe9/\xe9t\xe9.mp3\r\n"));

    MainWindow window;
    PlaylistTestAccess w(window);
    DialogScript script;
    script.chooseFile(playlist);
    w.loadPlaylist(false);
    // Put back before the first check, because a failed check returns from the slot and would
    // leave the whole process on Latin-1.
    QTextCodec::setCodecForLocale(saved);
    QVERIFY(script.allStepsTaken());
    QCOMPARE(script.boxes(), QStringList());
    QCOMPARE(w.queuePaths(), QStringList{music(QString::fromUtf8("Caf\u00e9/\u00e9t\u00e9.mp3"))});
    QCOMPARE(w.statusMessage(), QString("Playlist: 1 tracks added, 0 ignored or already queued."));
}

void PlaylistWindowTest::dialogsStartInLastFolder() {
    const QString playlist = dir->filePath(QStringLiteral("Lists/a.m3u8"));
    QVERIFY(writeFile(playlist, "../Music/x.mp3\n"));
    // The folder has to exist before the save below; only the playlist inside it is new.
    QVERIFY(QDir().mkpath(dir->filePath(QStringLiteral("Saved"))));

    MainWindow window;
    PlaylistTestAccess w(window);
    DialogScript script;
    // Unset: the home folder. After a load: the playlist's folder. After a
    // save: the saved playlist's folder.
    script.chooseFile(playlist);
    w.loadPlaylist(false);
    script.chooseFile(dir->filePath(QStringLiteral("Saved/b.m3u8")));
    w.savePlaylist();
    // The two cancelled dialogs only show which folder they start in. Cancelling must not change
    // the stored folder, so both report "Saved".
    script.cancelFile();
    w.loadPlaylist(true);
    script.cancelFile();
    w.savePlaylist();
    QVERIFY(script.allStepsTaken());

    const QList<DialogScript::Shown>& shown = script.shown();
    // Checked before the entries are read, as at() needs a valid index.
    QCOMPARE(shown.size(), 4);
    QCOMPARE(shown.at(0).title, QString("Open playlist"));
    QCOMPARE(shown.at(0).text, QString("Playlists (*.m3u8 *.m3u)"));
    // init() removed the stored folder, so the first dialog falls back to the home folder.
    QCOMPARE(shown.at(0).folder, QDir::homePath());
    QCOMPARE(shown.at(1).title, QString("Save playlist"));
    QCOMPARE(shown.at(1).text, QString("UTF-8 playlists (*.m3u8)"));
    QCOMPARE(shown.at(1).folder, dir->filePath("Lists"));
    QCOMPARE(shown.at(1).proposed, QString("Ondavox.m3u8"));
    QCOMPARE(shown.at(2).folder, dir->filePath("Saved"));
    QCOMPARE(shown.at(3).folder, dir->filePath("Saved"));
    QCOMPARE(shown.at(3).proposed, QString("Ondavox.m3u8"));
    QCOMPARE(lastFolder(), dir->filePath("Saved"));
}

// ---- Saving ----

void PlaylistWindowTest::saveNamesAndOverwriteQuestion_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");
    QTest::addColumn<bool>("existing");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<bool>("saved");

    QTest::newRow("no suffix, new file")
        << "mix"
        << "mix.m3u8" << false << int(QMessageBox::NoButton) << QStringList() << true;
    // The file dialog sees only "mix", which does not exist, and has nothing to confirm. The name
    // with the suffix does exist, so the window has to ask about it itself.
    QTest::newRow("no suffix, existing, Yes")
        << "mix"
        << "mix.m3u8" << true << int(QMessageBox::Yes)
        << QStringList{"question|Save playlist|Overwrite %1?"} << true;
    QTest::newRow("no suffix, existing, No")
        << "mix"
        << "mix.m3u8" << true << int(QMessageBox::No)
        << QStringList{"question|Save playlist|Overwrite %1?"} << false;
    QTest::newRow("m3u suffix gets m3u8 after it")
        << "old.m3u"
        << "old.m3u.m3u8" << false << int(QMessageBox::NoButton) << QStringList() << true;
    // A suffix in upper case is accepted as typed: nothing is added and the case is kept.
    QTest::newRow("m3u8 typed, new file")
        << "Mix.M3U8"
        << "Mix.M3U8" << false << int(QMessageBox::NoButton) << QStringList() << true;
    // Only the file dialog's own confirmation; the window asks nothing more.
    QTest::newRow("m3u8 typed, existing")
        << "mix.m3u8"
        << "mix.m3u8" << true << int(QMessageBox::Yes) << QStringList{"<dialog>"} << true;
}

void PlaylistWindowTest::saveNamesAndOverwriteQuestion() {
    QFETCH(QString, typed);
    QFETCH(QString, written);
    QFETCH(bool, existing);
    QFETCH(int, answer);
    QFETCH(QStringList, boxes);
    QFETCH(bool, saved);

    const QString lists = dir->filePath(QStringLiteral("Music"));
    const QString target = QDir(lists).filePath(written);
    // The old content is compared again after "No". Without an old file only the folder is made.
    if (existing)
        QVERIFY(writeFile(target, "#EXTM3U\nold.mp3\n"));
    else
        QVERIFY(QDir().mkpath(lists));

    MainWindow window;
    PlaylistTestAccess w(window);
    // The queue covers the forms of line that a save writes: "./" before a leading "#", relative
    // paths below the playlist's folder and, with the track added next, an absolute path outside
    // it.
    const QStringList tracks = musicTracks({"#1 hit.mp3", "B/two.wav", "C/three.mp3"});
    w.appendToQueue(tracks);
    w.appendToQueue({dir->filePath(QStringLiteral("Elsewhere/four.mp3"))});
    window.statusBar()->showMessage(QStringLiteral("before"));

    DialogScript script;
    script.chooseFile(QDir(lists).filePath(typed));
    if (answer != QMessageBox::NoButton)
        script.press(QMessageBox::StandardButton(answer));
    w.savePlaylist();
    QVERIFY(script.allStepsTaken());

    QStringList expected;
    for (const QString& box : boxes) {
        // Only a marker: a box inside the file dialog belongs to Qt, so its text is not compared,
        // only that it appeared.
        if (box == QLatin1String("<dialog>"))
            continue;
        expected << box.arg(QDir::toNativeSeparators(target));
    }
    // Sorts the boxes into those of the window and those of the file dialog. The file dialog's own
    // entry is in neither group.
    QStringList ours;
    bool dialogAsked = false;
    for (const DialogScript::Shown& s : script.shown()) {
        if (s.insideFileDialog)
            dialogAsked = true;
        else if (s.kind != QLatin1String("file"))
            ours << s.kind + '|' + s.title + '|' + s.text;
    }
    QCOMPARE(ours, expected);
    QCOMPARE(dialogAsked, boxes.contains("<dialog>"));

    if (saved) {
        QCOMPARE(readFile(target), QByteArray("#EXTM3U\n./#1 hit.mp3\nB/two.wav\nC/three.mp3\n") +
                                       QFile::encodeName(dir->filePath("Elsewhere/four.mp3")) +
                                       "\n");
        QCOMPARE(w.statusMessage(), QString("Playlist saved: 4 tracks"));
        QCOMPARE(lastFolder(), lists);
    } else {
        // After "No" the old file, the status text and the stored folder are all as before.
        QCOMPARE(readFile(target), QByteArray("#EXTM3U\nold.mp3\n"));
        QCOMPARE(w.statusMessage(), QString("before"));
        QCOMPARE(lastFolder(), QString());
    }
    // The typed name itself is never written when a suffix was added.
    if (typed != written)
        QVERIFY(!QFileInfo::exists(QDir(lists).filePath(typed)));
}

void PlaylistWindowTest::savedPlaylistLoadsBackAfterMove() {
    // The names test the "#" rule and the spaces: "#a.wav" gets "./", but "A/#b.wav" does not,
    // because its line starts with "A". The spaces around "c" must survive.
    const QStringList tracks = musicTracks({"Z/b.mp3", "#a.wav", "A/#b.wav", "A/sub/ c .mp3"});
    QVERIFY(QDir().mkpath(dir->filePath("Music")));
    MainWindow window;
    PlaylistTestAccess w(window);
    w.appendToQueue(tracks);

    DialogScript script;
    script.chooseFile(music("all"));
    w.savePlaylist();
    QVERIFY(script.allStepsTaken());
    QCOMPARE(readFile(music("all.m3u8")),
             QByteArray("#EXTM3U\nZ/b.mp3\n./#a.wav\nA/#b.wav\nA/sub/ c .mp3\n"));

    // The playlist lies in the folder that is moved and its lines are relative, so they must lead
    // to the tracks in the new place.
    QVERIFY(QDir().rename(dir->filePath("Music"), dir->filePath("Moved")));
    // The queue still holds the saved tracks, so the load asks before replacing them.
    script.chooseFile(dir->filePath("Moved/all.m3u8")).press(QMessageBox::Yes);
    w.loadPlaylist(false);
    QVERIFY(script.allStepsTaken());
    QStringList moved = tracks;
    // Changes only the folder part, so the order and the names must match the first queue exactly.
    moved.replaceInStrings(dir->filePath("Music/"), dir->filePath("Moved/"));
    QCOMPARE(w.queuePaths(), moved);
}

void PlaylistWindowTest::saveFailureKeepsOldFile_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("fileSizeLimit");

    QTest::newRow("folder vanished") << "Gone/list.m3u8" << false;
    QTest::newRow("disk full") << "Music/list.m3u8" << true;
}

void PlaylistWindowTest::saveFailureKeepsOldFile() {
#ifndef Q_OS_UNIX
    QSKIP("needs a file size limit");
#else
    QFETCH(QString, target);
    QFETCH(bool, fileSizeLimit);
    const QString path = dir->filePath(target);
    const QByteArray old("#EXTM3U\nkeep me.mp3\n");
    if (fileSizeLimit) {
        QVERIFY(writeFile(path, old));
    } else {
        // Makes the folder and removes it again, so the path chosen in the dialog has no parent
        // when the save runs.
        QVERIFY(writeFile(dir->filePath("Gone/other.txt"), "x"));
        QVERIFY(QDir(dir->filePath("Gone")).removeRecursively());
    }

    MainWindow window;
    PlaylistTestAccess w(window);
    QStringList tracks;
    // A line has at least 45 bytes, so 200 of them make 9,000 or more. That is well past the limit
    // of 4,096, and the write must fail.
    for (int i = 0; i < 200; ++i)
        tracks << music(QStringLiteral("Artist/Album/%1 A rather long track title.mp3").arg(i));
    w.appendToQueue(tracks);
    window.statusBar()->showMessage(QStringLiteral("before"));

    DialogScript script;
    script.chooseFile(path);
    if (fileSizeLimit)
        script.press(QMessageBox::Yes); // the file dialog's overwrite confirmation
    // Closes the warning about the failed save. In the disk full row it comes after the overwrite
    // question, so the two presses must stay in this order.
    script.press(QMessageBox::Ok);
    {
        // Only one row needs the limit, hence the pointer. The block ends it right after the save,
        // so the later checks run without it.
        std::unique_ptr<FileSizeLimit> limit;
        if (fileSizeLimit) {
            limit = std::make_unique<FileSizeLimit>(4096);
            QVERIFY(limit->isActive());
        }
        w.savePlaylist();
    }
    QVERIFY(script.allStepsTaken());

    const DialogScript::Shown& box = script.shown().last();
    QCOMPARE(box.kind, QString("warning"));
    QCOMPARE(box.title, QString("Save playlist failed"));
    QVERIFY2(!box.text.isEmpty(), "the file's error string");
    QVERIFY(!box.insideFileDialog);
    if (fileSizeLimit)
        QCOMPARE(readFile(path), old);
    else
        QVERIFY(!QFileInfo::exists(dir->filePath("Gone")));
    // One file means that only the old playlist is there and no half-written one was left beside
    // it. For a folder that does not exist the list is empty, which gives 0.
    QCOMPARE(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files | QDir::Hidden).size(),
             fileSizeLimit ? 1 : 0);
    QCOMPARE(w.statusMessage(), QString("before"));
    QCOMPARE(lastFolder(), QString());
#endif
}

void PlaylistWindowTest::oversizedPlaylistIsNotWritten() {
    // Absolute lines of about 125 bytes: 300,000 of them pass 32 MiB.
    const QString lists = dir->filePath(QStringLiteral("Lists"));
    // The playlist's folder is not a parent of the tracks, which is why the lines are absolute.
    QVERIFY(QDir().mkpath(lists));
    const QString name = QDir(lists).filePath(QStringLiteral("big.m3u8"));
    QStringList tracks;
    tracks.reserve(300000);
    const QString folder = music(QStringLiteral("An artist with a long name/An album with a long "
                                                "title, deluxe edition/"));
    // The number is padded to six digits, so all lines are equally long. 33,554,432 / 300,000 is
    // about 112, so a line must keep at least that many bytes to pass the limit.
    for (int i = 0; i < 300000; ++i)
        tracks << folder + QStringLiteral("%1 track.mp3").arg(i, 6, 10, QLatin1Char('0'));

    MainWindow window;
    PlaylistTestAccess w(window);
    // The save has to wait until the last slice is in, or it would see a shorter list that may
    // fit.
    w.appendToQueue(tracks);
    // A list this long is appended in slices.
    QVERIFY(QTest::qWaitFor([&] { return !w.isAddingToQueue(); }, 60000));
    DialogScript script;
    script.chooseFile(name).press(QMessageBox::Ok);
    w.savePlaylist();
    QVERIFY(script.allStepsTaken());
    QCOMPARE(script.boxes(), QStringList{"warning|Save playlist failed|Playlist exceeds 32 MiB."});
    QVERIFY(!QFileInfo::exists(name));
    QCOMPARE(lastFolder(), QString());
}

void PlaylistWindowTest::saveWithEmptyQueueAsksNothing() {
    MainWindow window;
    PlaylistTestAccess w(window);
    // Gets no answers. It is there to record a dialog if one appears, and the wait after the save
    // gives a late one time to show.
    DialogScript script;
    w.savePlaylist();
    QTest::qWait(50);
    QCOMPARE(script.shown().size(), 0);
}

// ---- The queue session ----

void PlaylistWindowTest::sessionSavedOnCloseOnlyWhenTicked_data() {
    QTest::addColumn<bool>("ticked");
    QTest::addColumn<bool>("withCurrent");
    QTest::newRow("ticked, current track") << true << true;
    QTest::newRow("ticked, no current track") << true << false;
    QTest::newRow("unticked") << false << true;
}

void PlaylistWindowTest::sessionSavedOnCloseOnlyWhenTicked() {
    QFETCH(bool, ticked);
    QFETCH(bool, withCurrent);
    // Valid JSON but not a session. It serves both as a bad start-up file and as the content that
    // must survive when the box is not ticked.
    const QByteArray previous("{\"previous\":true}");
    QVERIFY(writeFile(queueSessionPath(), previous));
    const QStringList tracks = musicTracks({"b.mp3", "a.wav"});
    {
        MainWindow window;
        PlaylistTestAccess w(window);
        // The file above is not a session: the start-up restore says so.
        QCOMPARE(w.statusMessage(), QString("Invalid queue session; ignored."));
        // Changed after construction, so the value at the time of closing decides whether the
        // session is written.
        w.restoreQueueBox()->setChecked(ticked);
        w.appendToQueue(tracks);
        if (withCurrent)
            w.markCurrentTrack(tracks.at(1));
        DialogScript script;
        // Closing writes the session. The block then destroys the window before the file is read.
        QVERIFY(window.close());
        QCOMPARE(script.shown().size(), 0);
    }
    if (!ticked) {
        QCOMPARE(readFile(queueSessionPath()), previous);
        return;
    }
    // QJsonObject keeps its keys sorted, which gives the order current, tracks, version whatever
    // order they were inserted in.
    QCOMPARE(readFile(queueSessionPath()),
             QByteArray("{\"current\":\"") + (withCurrent ? tracks.at(1).toUtf8() : "") +
                 "\",\"tracks\":[\"" + tracks.at(0).toUtf8() + "\",\"" + tracks.at(1).toUtf8() +
                 "\"],\"version\":1}");
}

void PlaylistWindowTest::sessionRestoredAtConstruction_data() {
    QTest::addColumn<QByteArray>("content"); // "<none>": no file; "<oversized>"
    QTest::addColumn<bool>("ticked");
    QTest::addColumn<QStringList>("queue");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("message");

    const QString a = absoluteTestPath("/music/Album/a.mp3");
    const QString b = absoluteTestPath("/music/Album/b.WAV");
    // Of the six values only a and b are usable. The relative path, the number, the .m4a file and
    // the second a are dropped without making the session invalid.
    const QJsonArray tracks{
        a, QStringLiteral("relative/x.mp3"), 7, absoluteTestPath("/music/Album/c.m4a"), b, a};
    const QString restoredTwo = QStringLiteral("Restored queue: 2 tracks. Playback is stopped.");
    const QString invalid = QStringLiteral("Invalid queue session; ignored.");

    QTest::newRow("current matches")
        << sessionJson(1, tracks, b) << true << QStringList{a, b} << b << restoredTwo;
    // JSON has one number type, so 1.0 is the same version as 1.
    QTest::newRow("version 1.0") << sessionJson(1.0, tracks, a) << true << QStringList{a, b} << a
                                 << restoredTwo;
    // An unknown current track is dropped, but the queue is still restored with the same message.
    QTest::newRow("current not queued")
        << sessionJson(1, tracks, absoluteTestPath("/music/Album/z.mp3")) << true
        << QStringList{a, b} << QString() << restoredTwo;
    // The queued path is cleaned to ".../Album/a.mp3", but the current one is compared as it is
    // written. The two no longer match, so no track becomes current.
    QTest::newRow("current uncleaned")
        << sessionJson(1, QJsonArray{absoluteTestPath("/music//Album/./a.mp3"), b},
                       absoluteTestPath("/music//Album/./a.mp3"))
        << true << QStringList{a, b} << QString() << restoredTwo;
    QTest::newRow("no current") << sessionJson(1, tracks, QString()) << true << QStringList{a, b}
                                << QString() << restoredTwo;
    // An empty list is a valid session and reports 0 tracks; it is not treated as an error.
    QTest::newRow("empty tracks") << sessionJson(1, QJsonArray(), QString()) << true
                                  << QStringList() << QString()
                                  << "Restored queue: 0 tracks. Playback is stopped.";
    // The type matters as well as the value: the text "1" is refused, and so is the number 2 in
    // the next row.
    QTest::newRow("version string")
        << sessionJson("1", tracks, a) << true << QStringList() << QString() << invalid;
    QTest::newRow("version 2") << sessionJson(2, tracks, a) << true << QStringList() << QString()
                               << invalid;
    QTest::newRow("tracks not an array")
        << sessionJson(1, QString(a), a) << true << QStringList() << QString() << invalid;
    QTest::newRow("not JSON") << QByteArray("{\"version\":1,\"tracks\":[") << true << QStringList()
                              << QString() << invalid;
    QTest::newRow("array document")
        << QByteArray("[1]") << true << QStringList() << QString() << invalid;
    // The messages tell the failures apart: "Cannot restore" for a file that is too large or
    // cannot be opened, "Cannot read" for a read that fails, and "Invalid" for content that was
    // read but is no session.
    QTest::newRow("over 32 MiB") << QByteArray("<oversized>") << true << QStringList() << QString()
                                 << "Cannot restore the saved queue session.";
    QTest::newRow("session is a folder") << QByteArray("<folder>") << true << QStringList()
                                         << QString() << "Cannot restore the saved queue session.";
    QTest::newRow("read error") << QByteArray("<readerror>") << true << QStringList() << QString()
                                << "Cannot read the saved queue session.";
    QTest::newRow("no file") << QByteArray("<none>") << true << QStringList() << QString()
                             << startupMessage;
    QTest::newRow("unticked") << sessionJson(1, tracks, b) << false << QStringList() << QString()
                              << startupMessage;
}

void PlaylistWindowTest::sessionRestoredAtConstruction() {
    QFETCH(QByteArray, content);
    QFETCH(bool, ticked);
    QFETCH(QStringList, queue);
    QFETCH(QString, current);
    QFETCH(QString, message);

    const QString path = queueSessionPath();
    if (content == "<oversized>") {
        // Begins as a valid, empty session and is then stretched to one byte over 32 MiB, so its
        // start alone gives no reason to refuse it.
        QVERIFY(writeFile(path, sessionJson(1, QJsonArray(), QString())));
        QFile file(path);
        QVERIFY(file.resize(33554433));
    } else if (content == "<folder>") {
        QVERIFY(QDir().mkpath(path));
    } else if (content == "<readerror>") {
        // Opens, reports no size, and fails on the first read (EIO).
        SKIP_WITHOUT_PROC_SELF_MEM();
        // The link needs its parent folder. init() has already removed a session file that could
        // be in the way.
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        QVERIFY(QFile::link(QStringLiteral("/proc/self/mem"), path));
    } else if (content != "<none>") {
        QVERIFY(writeFile(path, content));
    }
    // Has to come before the window, whose constructor reads the setting and restores the queue.
    QSettings().setValue(QStringLiteral("queue/restore"), ticked);

    MainWindow window;
    PlaylistTestAccess w(window);
    QCOMPARE(w.restoreQueueBox()->isChecked(), ticked);
    QCOMPARE(w.queuePaths(), queue);
    QCOMPARE(w.statusMessage(), message);
    QCOMPARE(w.currentTrackPath(), current);
    QVERIFY(w.player() == nullptr);
    // Without a current track no row is marked and the player shows its normal idle text, whether
    // the restore worked, failed or was not tried.
    if (current.isEmpty()) {
        QCOMPARE(markedRows(w.queueList()), 0);
        QCOMPARE(w.playerStatus(), QString("Ready - choose a track or album"));
    } else {
        // The expected row is looked up in the expected queue: for b in {a, b} it is 1. That row
        // must be marked, be the only one marked and also be selected.
        const int row = queue.indexOf(current);
        QVERIFY(isMarked(w.queueList(), row));
        QCOMPARE(markedRows(w.queueList()), 1);
        QCOMPARE(w.queueList()->currentRow(), row);
        QCOMPARE(w.playerStatus(),
                 QString("Restored: %1 - press Play to start").arg(QFileInfo(current).fileName()));
        QCOMPARE(w.previewTitle(), QFileInfo(current).completeBaseName());
    }
    // Nothing starts later either.
    QTest::qWait(100);
    QVERIFY(w.player() == nullptr);
}

void PlaylistWindowTest::sessionRoundTripThroughClose() {
    const QStringList tracks = musicTracks({"x/3.mp3", "x/1.wav", "x/2.mp3"});
    {
        // Nothing ticks the box here and init() removed the setting, so the round trip also shows
        // that restoring is on by default.
        MainWindow window;
        PlaylistTestAccess w(window);
        w.appendToQueue(tracks);
        w.markCurrentTrack(tracks.at(2));
        QVERIFY(window.close());
    }
    // Made after the first window is gone, so the queue can only come from the session file.
    MainWindow again;
    PlaylistTestAccess w(again);
    QCOMPARE(w.queuePaths(), tracks);
    QCOMPARE(w.currentTrackPath(), tracks.at(2));
    QCOMPARE(w.statusMessage(), QString("Restored queue: 3 tracks. Playback is stopped."));
    QVERIFY(w.player() == nullptr);
}

void PlaylistWindowTest::sessionWriteFailureWarnsAndCloses_data() {
    QTest::addColumn<QString>("obstacle");
    QTest::addColumn<QString>("text"); // empty: the file's own error string
    QTest::newRow("data folder is a file") << "file"
                                           << "Cannot create the local application data folder.";
    // The empty text stands for an error string from the system. The test then only checks that it
    // is not empty.
    QTest::newRow("session path is a folder") << "folder" << QString();
    QTest::newRow("disk full") << "limit" << QString();
}

void PlaylistWindowTest::sessionWriteFailureWarnsAndCloses() {
#ifndef Q_OS_UNIX
    QSKIP("needs a file size limit");
#else
    QFETCH(QString, obstacle);
    QFETCH(QString, text);
    const QString path = queueSessionPath();
    const QString folder = QFileInfo(path).absolutePath();
    const QByteArray previous = sessionJson(1, QJsonArray{"/m/old.mp3"}, QString());
    // Clears the place for the obstacle: a file where the folder was, a folder where the session
    // file was, or an older session that must survive.
    QVERIFY(QDir(folder).removeRecursively());
    if (obstacle == QLatin1String("file"))
        QVERIFY(writeFile(folder, "not a folder"));
    else if (obstacle == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(path));
    else
        QVERIFY(writeFile(path, previous));

    QStringList tracks;
    // A quoted path with its comma has at least 47 bytes even without its leading folders, so 100
    // tracks give 4,700 or more, past the limit of 4,096.
    for (int i = 0; i < 100; ++i)
        tracks << music(QStringLiteral("Artist/Album/%1 A rather long track title.mp3").arg(i));
    {
        MainWindow window;
        PlaylistTestAccess w(window);
        w.appendToQueue(tracks);
        DialogScript script;
        script.press(QMessageBox::Ok);
        // Set after the window is built and the tracks are queued, so that only the write on
        // closing meets the limit.
        std::unique_ptr<FileSizeLimit> limit;
        if (obstacle == QLatin1String("limit")) {
            limit = std::make_unique<FileSizeLimit>(4096);
            QVERIFY(limit->isActive());
        }
        // close() must succeed although the session could not be saved: the warning informs the
        // user but does not keep the window open.
        QVERIFY(window.close());
        // Ended before the checks, so that nothing after the close runs under the limit.
        limit.reset();
        QVERIFY(script.allStepsTaken());
        QCOMPARE(script.shown().size(), 1);
        QCOMPARE(script.shown().at(0).kind, QString("warning"));
        QCOMPARE(script.shown().at(0).title, QString("Queue session not saved"));
        if (text.isEmpty())
            QVERIFY(!script.shown().at(0).text.isEmpty());
        else
            QCOMPARE(script.shown().at(0).text, text);
        QVERIFY(!window.isVisible());
    }
    // The older session is complete and is the only file in the folder, so the failed write
    // neither cut it short nor left a partial file behind.
    if (obstacle == QLatin1String("limit")) {
        QCOMPARE(readFile(path), previous);
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }
#endif
}

ONDAVOX_TEST_MAIN(PlaylistWindowTest)
#include "tst_playlistwindow.moc"
