/*
 * Checks the library tree after a finished scan: which items a filter text leaves visible, which
 * tracks a selection stands for, and what the selection text, the buttons and the preview make of
 * it. The folder on disk is built once and shared, while init() gives each case a new window that
 * has already scanned it. Typed filter text takes effect through a timer, and applyFilter() runs
 * the filter at once. The selection text may follow a change with a delay, so the cases poll for
 * it after select().
 */
#include "tests/library/libraryfixture.h"
#include "tests/library/librarytestaccess.h"
#include "tests/support/testenvironment.h"

#include <QSettings>
#include <QTemporaryDir>

namespace {

const QStringList folders = {"Rock", "Rock/Album One", "Rock/Live", "Jazz", "Jazz/Blue Notes"};

// Six tracks, which with the five folders above make the 11 visible paths that some cases expect
// as collection.size() + 5. A new folder here needs an entry in folders and a change to that 5.
const QStringList collection = {
    "Rock/Album One/01 Start.mp3", "Rock/Album One/02 Middle.mp3",    "Rock/Live/10 Encore.mp3",
    "Jazz/Blue Notes/1 Take.wav",  "Jazz/Blue Notes/2 Blue Song.mp3", "loose track.mp3",
};

} // namespace

class TestLibrarySelection : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void filterShowsMatchesAndTheirFolders_data();
    void filterShowsMatchesAndTheirFolders();
    void clearingTheFilterCollapsesFolders();
    void filterRunClearsTheSelection();
    void filterWaitsForTheLastKeystroke();
    void folderAndTracksInsideCountOnce();
    void filteredFolderYieldsOnlyVisibleTracks();
    void summaryOfOneTrack();
    void summaryOfSeveralTracks();
    void currentTrackKeepsThePreview();
    void nothingSelectableWhileScanning();
    void addRightAfterTypingOnlyFilters();

private:
    // Adds to the current selection and does not clear it first, so a case that starts over calls
    // clearSelection() itself.
    void select(const QStringList& relativePaths);
    QStringList absolute(const QStringList& relativePaths) const;

    QTemporaryDir dir;
    QString root;
    MainWindow* window = nullptr;
    LibraryTestAccess* probe = nullptr;
};

void TestLibrarySelection::initTestCase() {
    QVERIFY(makeFiles(dir.path(), collection));
    QVERIFY(makeFiles(dir.path(), {"Jazz/cover.jpg", "Empty/notes.txt"}));
    // Cleaned as the scan cleans its root, so that paths joined with it equal the ones the items
    // carry.
    root = QDir::cleanPath(dir.path());
}

void TestLibrarySelection::init() {
    // Cleared before the window is built: a scan saves its root, and a window that finds a saved
    // root begins scanning on its own.
    QSettings().clear();
    window = new MainWindow;
    probe = new LibraryTestAccess(*window);
    probe->startScan(root);
    QVERIFY(probe->waitForScan());
}

void TestLibrarySelection::cleanup() {
    delete probe;
    delete window;
}

void TestLibrarySelection::select(const QStringList& relativePaths) {
    for (const QString& relative : relativePaths) {
        QTreeWidgetItem* item = probe->item(relative);
        QVERIFY2(item, qPrintable(relative));
        item->setSelected(true);
    }
}

QStringList TestLibrarySelection::absolute(const QStringList& relativePaths) const {
    QStringList paths;
    for (const QString& relative : relativePaths)
        paths << root + "/" + relative;
    return paths;
}

void TestLibrarySelection::filterShowsMatchesAndTheirFolders_data() {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("visible");
    // The filter looks at the path below the root: 1 Take.wav has no "blue" in its name and is
    // shown because its folder Blue Notes has.
    QTest::newRow("surrounding spaces trimmed, folder shows its subtree")
        << "  blue  "
        << QStringList{"Jazz", "Jazz/Blue Notes", "Jazz/Blue Notes/1 Take.wav",
                       "Jazz/Blue Notes/2 Blue Song.mp3"};
    QTest::newRow("case ignored") << "ENCORE"
                                  << QStringList{"Rock", "Rock/Live", "Rock/Live/10 Encore.mp3"};
    QTest::newRow("inner spaces kept")
        << "blue song" << QStringList{"Jazz", "Jazz/Blue Notes", "Jazz/Blue Notes/2 Blue Song.mp3"};
    QTest::newRow("doubled inner space matches nothing") << "blue  song" << QStringList{};
    QTest::newRow("across the separator")
        << "one/0"
        << QStringList{"Rock", "Rock/Album One", "Rock/Album One/01 Start.mp3",
                       "Rock/Album One/02 Middle.mp3"};
    QTest::newRow("top folder shows everything below")
        << "rock"
        << QStringList{"Rock",
                       "Rock/Album One",
                       "Rock/Album One/01 Start.mp3",
                       "Rock/Album One/02 Middle.mp3",
                       "Rock/Live",
                       "Rock/Live/10 Encore.mp3"};
    QTest::newRow("suffix") << ".WAV"
                            << QStringList{"Jazz", "Jazz/Blue Notes", "Jazz/Blue Notes/1 Take.wav"};
    // With /tmp as the temporary directory the filter is "tmp/". The full path of each track
    // contains it, but the path below the root does not, so no item matches.
    QTest::newRow("root name is not searched")
        << QDir(QDir::tempPath()).dirName() + "/" << QStringList{};
}

void TestLibrarySelection::filterShowsMatchesAndTheirFolders() {
    QFETCH(QString, filter);
    QFETCH(QStringList, visible);
    probe->filter()->setText(filter);
    probe->applyFilter();
    QCOMPARE(probe->visiblePaths(), visible);
    QVERIFY(!probe->root()->isHidden());
    QVERIFY(probe->root()->isExpanded());
    // Every visible folder with visible children is open; hidden ones are not.
    for (const QString& relative : folders) {
        QTreeWidgetItem* folder = probe->item(relative);
        QCOMPARE(folder->isExpanded(), visible.contains(relative));
    }
}

void TestLibrarySelection::clearingTheFilterCollapsesFolders() {
    probe->filter()->setText("encore");
    probe->applyFilter();
    QVERIFY(probe->item("Rock/Live")->isExpanded());
    probe->filter()->clear();
    probe->applyFilter();
    QCOMPARE(probe->visiblePaths().size(), collection.size() + 5);
    QVERIFY(probe->root()->isExpanded());
    for (const QString& relative : folders)
        QVERIFY2(!probe->item(relative)->isExpanded(), qPrintable(relative));
}

void TestLibrarySelection::filterRunClearsTheSelection() {
    select({"Rock"});
    QTRY_COMPARE(probe->selectionText(), QStringLiteral("3 tracks selected"));
    // Rock still matches this text and stays visible, so the selection is dropped by the filter
    // run itself and not because its item was hidden.
    probe->filter()->setText("o");
    probe->applyFilter();
    QVERIFY(probe->tree()->selectedItems().isEmpty());
    QCOMPARE(probe->selectionText(), QStringLiteral("0 tracks selected"));
    QVERIFY(!probe->addSelection()->isEnabled());
    QCOMPARE(probe->previewTitle(), QStringLiteral("No track selected"));
}

void TestLibrarySelection::filterWaitsForTheLastKeystroke() {
    // The timer set off by the typing is left to run out here, unlike in the cases that call
    // applyFilter().
    QTest::keyClicks(probe->filter(), "live");
    QVERIFY(probe->filterTimer()->isActive());
    QCOMPARE(probe->visiblePaths().size(), collection.size() + 5); // not filtered yet
    QTRY_COMPARE(probe->visiblePaths(),
                 QStringList({"Rock", "Rock/Live", "Rock/Live/10 Encore.mp3"}));
}

void TestLibrarySelection::folderAndTracksInsideCountOnce() {
    // Rock stands for its three tracks, two of which are selected themselves as well; with the
    // loose track that makes 4. The result follows the tree from top to bottom and not the order
    // of selecting, in which 10 Encore comes first.
    select({"Rock/Live/10 Encore.mp3", "Rock", "Rock/Album One/02 Middle.mp3", "loose track.mp3"});
    const QStringList expected =
        absolute({"Rock/Album One/01 Start.mp3", "Rock/Album One/02 Middle.mp3",
                  "Rock/Live/10 Encore.mp3", "loose track.mp3"});
    QCOMPARE(probe->selectedTrackPaths(), expected);
    QTRY_COMPARE(probe->selectionText(), QStringLiteral("4 tracks selected"));
    QVERIFY(probe->addSelection()->isEnabled());
    QVERIFY(probe->playSelection()->isEnabled());

    // The root stands for the whole library, in tree order.
    probe->tree()->clearSelection();
    // The empty relative path names the root item. Folders come before tracks, so loose track.mp3
    // ends the list.
    select({""});
    QCOMPARE(probe->selectedTrackPaths(),
             absolute({"Jazz/Blue Notes/1 Take.wav", "Jazz/Blue Notes/2 Blue Song.mp3",
                       "Rock/Album One/01 Start.mp3", "Rock/Album One/02 Middle.mp3",
                       "Rock/Live/10 Encore.mp3", "loose track.mp3"}));
}

void TestLibrarySelection::filteredFolderYieldsOnlyVisibleTracks() {
    probe->filter()->setText("0");
    probe->applyFilter(); // 01, 02 and 10 match; the Jazz tracks do not
    // Jazz is hidden by the filter and yields nothing, though it is asked for by name.
    select({"Rock", "Jazz"});
    QCOMPARE(probe->selectedTrackPaths(),
             absolute({"Rock/Album One/01 Start.mp3", "Rock/Album One/02 Middle.mp3",
                       "Rock/Live/10 Encore.mp3"}));
}

void TestLibrarySelection::summaryOfOneTrack() {
    QCOMPARE(probe->selectionText(), QStringLiteral("0 tracks selected"));
    QCOMPARE(probe->previewTitle(), QStringLiteral("No track selected"));
    QCOMPARE(probe->previewDetails(), QStringLiteral("Select one or more tracks in the library."));
    select({"Jazz/Blue Notes/1 Take.wav"});
    QTRY_COMPARE(probe->selectionText(), QStringLiteral("1 tracks selected"));
    // The title is the file name without its suffix. The details take the name of the containing
    // folder and the suffix in capitals, with the full folder path as tooltip.
    QCOMPARE(probe->previewTitle(), QStringLiteral("1 Take"));
    QCOMPARE(probe->previewDetails(), QStringLiteral("Blue Notes  \u00B7  WAV"));
    QCOMPARE(probe->previewDetailsToolTip(), QDir::toNativeSeparators(root + "/Jazz/Blue Notes"));
}

void TestLibrarySelection::summaryOfSeveralTracks() {
    select({"Jazz/Blue Notes"});
    QTRY_COMPARE(probe->selectionText(), QStringLiteral("2 tracks selected"));
    QCOMPARE(probe->previewTitle(), QStringLiteral("2 tracks selected"));
    // First and last go by tree order, and the names keep their suffix here, unlike the title of a
    // single track.
    QCOMPARE(probe->previewDetails(),
             QStringLiteral("First track: 1 Take.wav\nLast track: 2 Blue Song.mp3"));
    // The two lines are offered whole as the tooltip when elided, never as an extra one.
    QVERIFY(probe->previewDetailsToolTip().isEmpty() ||
            probe->previewDetailsToolTip() == probe->previewDetails());
}

void TestLibrarySelection::currentTrackKeepsThePreview() {
    // With a current track the preview belongs to it. Selecting Rock still updates the count and
    // enables the add button, but must leave the title alone.
    probe->setCurrentTrackPath(root + "/loose track.mp3");
    const QString title = probe->previewTitle();
    select({"Rock"});
    QTRY_COMPARE(probe->selectionText(), QStringLiteral("3 tracks selected"));
    QVERIFY(probe->addSelection()->isEnabled());
    QCOMPARE(probe->previewTitle(), title);
}

void TestLibrarySelection::nothingSelectableWhileScanning() {
    select({"Rock"});
    QTRY_COMPARE(probe->selectionText(), QStringLiteral("3 tracks selected"));
    // Scanning the same root again drops the selection before the call returns, so the checks
    // below need no polling.
    probe->startScan(root);
    QVERIFY(probe->selectedTrackPaths().isEmpty());
    QCOMPARE(probe->selectionText(), QStringLiteral("0 tracks selected"));
    QVERIFY(!probe->addSelection()->isEnabled());
    QVERIFY(!probe->playSelection()->isEnabled());
    QVERIFY(probe->waitForScan());
}

void TestLibrarySelection::addRightAfterTypingOnlyFilters() {
    select({"Rock"});
    QTRY_VERIFY(probe->addSelection()->isEnabled());
    probe->filter()->setText("encore");
    QVERIFY(probe->filterTimer()->isActive());
    // Rock is still selected and the filter is still waiting. The click runs the filter first,
    // which clears the selection and leaves nothing to add; otherwise tracks that are about to be
    // hidden would be added.
    probe->addSelection()->click();
    QVERIFY(!probe->filterTimer()->isActive());
    QCOMPARE(probe->visiblePaths(), QStringList({"Rock", "Rock/Live", "Rock/Live/10 Encore.mp3"}));
    QVERIFY(probe->tree()->selectedItems().isEmpty());
    QCOMPARE(probe->selectionText(), QStringLiteral("0 tracks selected"));
}

ONDAVOX_TEST_MAIN(TestLibrarySelection)
#include "tst_libraryselection.moc"
