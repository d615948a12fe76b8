/*
 * Checks the tree item that stores a library entry's path, relative path and name, and the check
 * that tells whether files are readable. Items are read through the tree widget's roles as well as
 * their own getters, and both must agree after each change. The text match is compared with Qt's
 * case-insensitive contains, and the readable check with QFileInfo, so these results are measured
 * against Qt rather than against fixed answers. Search text has to be case-folded by the caller
 * before it is passed to the match.
 */
#include "library/core/itemroles.h"
#include "library/libraryitem.h"
#include "library/core/readablefilecheck.h"
#include "tests/library/libraryfixture.h"
#include "tests/support/testenvironment.h"

#include <QIcon>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

class TestLibraryItem : public QObject {
    Q_OBJECT
private slots:
    void valuesAreAnsweredThroughTheRoles();
    void setDataChangesTheValuesAndTellsTheView();
    void valuesStayWhateverPathTheyShare_data();
    void valuesStayWhateverPathTheyShare();
    void foldedMatchEqualsCaseInsensitiveContains_data();
    void foldedMatchEqualsCaseInsensitiveContains();
    void readableCheckAgreesWithFileInfo();
};

void TestLibraryItem::valuesAreAnsweredThroughTheRoles() {
    // A filled pixmap is needed because an icon made from nothing would be null and the icon check
    // below would prove nothing.
    QPixmap pixmap(8, 8);
    pixmap.fill(Qt::red);
    const QIcon icon(pixmap);
    LibraryItem track("/m/A/x.mp3", "A/x.mp3", "x.mp3", false, icon);
    QCOMPARE(track.data(0, PathRole).toString(), QStringLiteral("/m/A/x.mp3"));
    QCOMPARE(track.data(0, IsFolderRole).toBool(), false);
    QCOMPARE(track.data(0, RelativePathRole).toString(), QStringLiteral("A/x.mp3"));
    QCOMPARE(track.text(0), QStringLiteral("x.mp3"));
    // No tooltip was set: it is derived from the path, with the platform's separators.
    QCOMPARE(track.toolTip(0), QDir::toNativeSeparators("/m/A/x.mp3"));
    QVERIFY(!track.icon(0).isNull());

    // The root has no relative path at all, not an empty one.
    LibraryItem root("/m", QString(), "m", true, icon);
    QVERIFY(!root.data(0, RelativePathRole).isValid());
    QCOMPARE(root.data(0, IsFolderRole).toBool(), true);
    // Without a relative path nothing matches, not even the item's own name.
    QVERIFY(!root.relativePathContainsFolded(QStringLiteral("m")));
}

void TestLibraryItem::setDataChangesTheValuesAndTellsTheView() {
    QTreeWidget tree;
    auto* item = new LibraryItem;
    // The tree owns the item from here on and deletes it. Only an item inside a tree can report
    // changes, so it is added before the counting starts.
    tree.addTopLevelItem(item);
    int changes = 0;
    connect(&tree, &QTreeWidget::itemChanged, this, [&changes] { ++changes; });
    item->setText(0, "Song.mp3");
    item->setData(0, PathRole, "/m/Song.mp3");
    item->setData(0, RelativePathRole, "Song.mp3");
    item->setToolTip(0, "own tooltip");
    // One signal for each of the four calls: text, both path roles and the tooltip.
    QCOMPARE(changes, 4);
    QCOMPARE(tree.model()->index(0, 0).data().toString(), QStringLiteral("Song.mp3"));
    QCOMPARE(item->data(0, PathRole).toString(), QStringLiteral("/m/Song.mp3"));
    // A tooltip set by hand takes the place of the one derived from the path.
    QCOMPARE(item->toolTip(0), QStringLiteral("own tooltip"));
    QVERIFY(item->relativePathContainsFolded(LibraryItem::caseFolded("SONG")));
    // The match must search the new value; a folded copy left over from Song.mp3 would still find
    // it.
    item->setData(0, RelativePathRole, "Other.wav");
    QVERIFY(!item->relativePathContainsFolded(LibraryItem::caseFolded("song")));
    item->setData(0, Qt::UserRole + 7, 42); // other roles keep working
    QCOMPARE(item->data(0, Qt::UserRole + 7).toInt(), 42);
}

// The relative path and the name may be tails of the path or not; either
// way each reads back as given, also after the path or the other changes,
// and items sort by name.
void TestLibraryItem::valuesStayWhateverPathTheyShare_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("relative");
    QTest::addColumn<QString>("name");
    QTest::newRow("both tails") << "/m/A/x.mp3"
                                << "A/x.mp3"
                                << "x.mp3";
    QTest::newRow("name apart") << "/m/A/x.mp3"
                                << "A/x.mp3"
                                << "Other";
    QTest::newRow("relative apart") << "/m/A/x.mp3"
                                    << "B/x.mp3"
                                    << "x.mp3";
    QTest::newRow("both apart") << "/m/A/x.mp3"
                                << "B/y.mp3"
                                << "z.mp3";
    // The tail is the entire path here, with no folder in front of it.
    QTest::newRow("whole path") << "x.mp3"
                                << "x.mp3"
                                << "x.mp3";
    QTest::newRow("empty relative") << "/m"
                                    << ""
                                    << "m";
    QTest::newRow("non-ASCII") << QStringLiteral("/m/\u00c9t\u00e9/\u00e0.wav")
                               << QStringLiteral("\u00c9t\u00e9/\u00e0.wav")
                               << QStringLiteral("\u00e0.wav");
}

void TestLibraryItem::valuesStayWhateverPathTheyShare() {
    QFETCH(QString, path);
    QFETCH(QString, relative);
    QFETCH(QString, name);
    LibraryItem item(path, relative, name, false, QIcon());
    QCOMPARE(item.relativePath(), relative);
    // The value must read back as a real string in each row; a null one is kept for the root.
    QVERIFY(!item.relativePath().isNull());
    QCOMPARE(item.name(), name);
    QCOMPARE(item.text(0), name);
    QCOMPARE(item.data(0, RelativePathRole).toString(), relative);
    QCOMPARE(item.relativePathContainsFolded(LibraryItem::caseFolded(relative)), true);

    // An item that kept only positions into the path would now read its other values from the
    // wrong text. They must survive the change.
    item.setData(0, PathRole, QStringLiteral("/elsewhere/q.ogg"));
    QCOMPARE(item.path(), QStringLiteral("/elsewhere/q.ogg"));
    QCOMPARE(item.relativePath(), relative);
    QCOMPARE(item.name(), name);
    // The same holds the other way round: a new name must not alter the relative path.
    item.setText(0, QStringLiteral("renamed"));
    QCOMPARE(item.relativePath(), relative);
    QCOMPARE(item.name(), QStringLiteral("renamed"));

    // For a path such as /m/A/x.mp3, sorting by path would put /z/x.mp3 last. By name x.mp3 comes
    // before x.mp3~, so the order shows that the name decides.
    LibraryItem before("/z/" + name, name, name, false, QIcon());
    LibraryItem after(path, relative, name + "~", false, QIcon());
    QVERIFY(before < after);
    QVERIFY(!(after < before));
}

void TestLibraryItem::foldedMatchEqualsCaseInsensitiveContains_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("text");
    QTest::newRow("ascii") << "Artist/Album (1970)/01 Intro.MP3"
                           << "album (19";
    QTest::newRow("ascii miss") << "Artist/Album/01 Intro.mp3"
                                << "intro.wav";
    // The match runs over the whole relative path, so text may span a slash: st/Al in
    // Artist/Album.
    QTest::newRow("across folders") << "Artist/Album/x.mp3"
                                    << "ST/AL";
    QTest::newRow("accents") << QString::fromUtf8("Björk/Début/Ärger.mp3")
                             << QString::fromUtf8("DÉBUT/äRGER");
    // The capital sigma and the two small forms, σ and the final ς, have to fold to one letter for
    // this to match.
    QTest::newRow("final sigma") << QString::fromUtf8("ΟΔΟΣ/σ.mp3") << QString::fromUtf8("οδος");
    // Here one letter stands against two. The row states no answer of its own; the match only has
    // to agree with Qt.
    QTest::newRow("sharp s") << QString::fromUtf8("Straße/a.mp3") << QString::fromUtf8("STRASSE");
    QTest::newRow("dotted I") << QString::fromUtf8("İstanbul/a.mp3") << "istanbul";
    QTest::newRow("cyrillic") << QString::fromUtf8("Кино/Группа крови.mp3")
                              << QString::fromUtf8("группа КРОВИ");
    // Such characters take two UTF-16 units, so folding each unit by itself would miss the other
    // letter case.
    QTest::newRow("outside the BMP")
        << QString::fromUtf8("\xF0\x90\x90\x80x/a.mp3") << QString::fromUtf8("\xF0\x90\x90\xA8X");
    // Brackets and signs are plain text here, not a search pattern.
    QTest::newRow("symbols") << "A/[Live] #2 - 100%.wav"
                             << "[live] #2";
}

void TestLibraryItem::foldedMatchEqualsCaseInsensitiveContains() {
    QFETCH(QString, path);
    QFETCH(QString, text);
    LibraryItem item("/m/" + path, path, path.section('/', -1), false, QIcon());
    QCOMPARE(item.relativePathContainsFolded(LibraryItem::caseFolded(text)),
             path.contains(text, Qt::CaseInsensitive));
    // Every substring of the path, in both letter cases, is found both ways.
    for (int from = 0; from < path.size(); from += 3) {
        // Pieces of 5 characters, starting at every third one, so they overlap. Near the end they
        // get shorter: a path of 10 gives lengths 5, 5, 4 and 1.
        const QString part = path.mid(from, 5);
        for (const QString& probe : {part.toUpper(), part.toLower()}) {
            // Only agreement is required, not a hit, because changing case can change the text
            // itself: ß in upper case becomes SS.
            QCOMPARE(item.relativePathContainsFolded(LibraryItem::caseFolded(probe)),
                     path.contains(probe, Qt::CaseInsensitive));
        }
    }
}

void TestLibraryItem::readableCheckAgreesWithFileInfo() {
    QTemporaryDir dir;
    const QStringList files = {"A/one.mp3", "A/two.mp3", "A/B/three.mp3", "C/locked.mp3",
                               QString::fromUtf8("Ünï/cödé.wav")};
    QVERIFY(makeFiles(dir.path(), files));
    const QString locked = dir.path() + "/C/locked.mp3";
    // Leaves the owner the right to write but not to read, so the file exists without being
    // plainly readable.
    QVERIFY(QFile::setPermissions(locked, QFileDevice::WriteOwner));

    // Folders visited in turn and again, as a walk does around subfolders,
    // plus a file that is gone and one in a folder that does not exist.
    QStringList paths;
    for (const QString& file : files)
        paths << dir.path() + "/" + file;
    paths << dir.path() + "/A/one.mp3" << dir.path() + "/A/gone.mp3" << dir.path() + "/Z/none.mp3"
          << dir.path() + "/A/B/three.mp3";
    ReadableFileCheck check;
    // The expected answer is asked from QFileInfo at run time. A fixed false for the locked file
    // would be wrong for a user such as root, who can read it regardless of its permissions.
    for (const QString& path : paths)
        QCOMPARE(check.isReadable(path), QFileInfo(path).isReadable());
    QVERIFY(check.isReadable(paths.first()));
    QVERIFY(!check.isReadable(dir.path() + "/A/gone.mp3"));
    // The same object must go on giving right answers after a reset.
    check.reset();
    QVERIFY(check.isReadable(paths.first()));
    // Puts the read permission back before the temporary folder is deleted at the end of the
    // scope.
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

ONDAVOX_TEST_MAIN(TestLibraryItem)
#include "tst_libraryitem.moc"
