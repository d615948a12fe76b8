#include "library/core/itemroles.h"
#include "library/libraryitem.h"
#include "library/core/naturalcollator.h"
#include "library/librarysortkeys.h"
#include "tests/support/testenvironment.h"

#include <algorithm>
#include <memory>
#include <QLocale>
#include <QTreeWidget>

namespace {

// Sorts its own copy of the list. The collator is made on each call, after the test has set the
// default locale.
QStringList naturallySorted(QStringList names) {
    const QCollator collator = naturalCollator();
    std::sort(names.begin(), names.end(), [&collator](const QString& a, const QString& b) {
        return collator.compare(a, b) < 0;
    });
    return names;
}

// The item has no parent, so the caller owns it; the tests hold it in a QScopedPointer.
LibraryItem* item(const QString& name, const QString& path, bool folder) {
    auto* it = new LibraryItem;
    it->setText(0, name);
    it->setData(0, PathRole, path);
    it->setData(0, IsFolderRole, folder);
    return it;
}

} // namespace

class TestLibraryOrder : public QObject {
    Q_OBJECT
private slots:
    void naturalOrder_data();
    void naturalOrder();
    void itemOrder_data();
    void itemOrder();
    void equalNamesFallBackToThePath();
    void sortWithKeysKeepsTheOrder();
    void abandonedKeysLeaveTheItemsAlone();
    void cleanup() { QLocale::setDefault(QLocale::system()); }
};

void TestLibraryOrder::naturalOrder_data() {
    QTest::addColumn<QString>("locale"); // empty: the session's own locale
    QTest::newRow("session locale") << QString();
    QTest::newRow("C") << QStringLiteral("C");
    QTest::newRow("en_US") << QStringLiteral("en_US");
    QTest::newRow("it_IT") << QStringLiteral("it_IT");
}

void TestLibraryOrder::naturalOrder() {
    QFETCH(QString, locale);
    if (!locale.isEmpty())
        QLocale::setDefault(QLocale(locale));
    QCOMPARE(naturallySorted({"10 Outro.mp3", "2 Intro.mp3", "1 Overture.mp3"}),
             QStringList({"1 Overture.mp3", "2 Intro.mp3", "10 Outro.mp3"}));
    // Numbers decide here: 9 < 10 < 100. Plain character order would put "TRACK 10" first and
    // "Track 100" before "track 9".
    QCOMPARE(naturallySorted({"Track 100", "track 9", "TRACK 10"}),
             QStringList({"track 9", "TRACK 10", "Track 100"}));
    const QCollator collator = naturalCollator();
    QCOMPARE(collator.compare("Beatles", "beatles"), 0);
    // By character code "B" (66) comes before "a" (97), so this fails unless case is ignored.
    QVERIFY(collator.compare("alpha", "Beta") < 0);
    QVERIFY(collator.compare("Alpha", "beta") < 0);
}

void TestLibraryOrder::itemOrder_data() {
    QTest::addColumn<QString>("firstName");
    QTest::addColumn<bool>("firstIsFolder");
    QTest::addColumn<QString>("secondName");
    QTest::addColumn<bool>("secondIsFolder");
    QTest::newRow("numbers by value") << "2 Intro.mp3" << false << "10 Outro.mp3" << false;
    // By name alone "alpha.mp3" would come first, so the folder flag has to be compared ahead of
    // the name.
    QTest::newRow("folder before track") << "zeta" << true << "alpha.mp3" << false;
    QTest::newRow("folders by value") << "Disc 2" << true << "disc 10" << true;
    QTest::newRow("case ignored") << "apple.mp3" << false << "Banana.mp3" << false;
}

void TestLibraryOrder::itemOrder() {
    QFETCH(QString, firstName);
    QFETCH(bool, firstIsFolder);
    QFETCH(QString, secondName);
    QFETCH(bool, secondIsFolder);
    QScopedPointer<LibraryItem> first(item(firstName, "/m/" + firstName, firstIsFolder));
    QScopedPointer<LibraryItem> second(item(secondName, "/m/" + secondName, secondIsFolder));
    QVERIFY(*first < *second);
    // An operator that is true both ways would pass the line above and still break sorting.
    QVERIFY(!(*second < *first));
}

void TestLibraryOrder::equalNamesFallBackToThePath() {
    // Names equal but for case: the collator ties, the path decides (case-sensitive).
    QScopedPointer<LibraryItem> upper(item("Song.mp3", "/m/A/Song.mp3", false));
    QScopedPointer<LibraryItem> lower(item("song.mp3", "/m/a/song.mp3", false));
    QVERIFY(*upper < *lower);
    QVERIFY(!(*lower < *upper));
    QVERIFY(!(*upper < *upper));
}

void TestLibraryOrder::sortWithKeysKeepsTheOrder() {
    if (!LibrarySortKeys::available())
        QSKIP("no collation keys on this platform");
    // Names the collator orders by number, ignoring case, by accents, and
    // some equal but for their path; half of them held as the tail of the
    // item's path, as a scan makes them, half set on their own. The keys
    // come in batches, as a scan's steps hand them over.
    QTreeWidget tree;
    LibraryItem* root = item("m", "/m", true);
    tree.addTopLevelItem(root);
    auto keys = std::make_unique<LibrarySortKeys>();
    keys->add(root);
    const QStringList stems = {"Track", "track", "TRACK 2", "Été", "ete", "Disc 10", "disc 9",
                               "Ünter", "unter", "10",      "9",   "a",   "B",       "ß"};
    for (int i = 0; i < 5000; ++i) {
        const QString name = QStringLiteral("%1 %2.mp3").arg(stems[i % stems.size()]).arg(i % 331);
        const QString path = QStringLiteral("/m/%1/%2").arg(i % 3).arg(name);
        const bool folder = i % 7 == 0;
        LibraryItem* child = i % 2 == 0 ? new LibraryItem(path, path.mid(3), name, folder, {})
                                        : item(name, path, folder);
        keys->add(child);
        root->addChild(child);
        if (i % 350 == 0)
            keys->submit();
    }
    QList<QTreeWidgetItem*> expected;
    for (int i = 0; i < root->childCount(); ++i)
        expected << root->child(i);
    std::stable_sort(expected.begin(), expected.end(),
                     [](const QTreeWidgetItem* a, const QTreeWidgetItem* b) { return *a < *b; });
    keys->activate();
    QVERIFY(LibrarySortKeys::active());
    tree.sortItems(0, Qt::AscendingOrder);
    keys.reset();
    QVERIFY(!LibrarySortKeys::active());
    QList<QTreeWidgetItem*> sorted;
    for (int i = 0; i < root->childCount(); ++i)
        sorted << root->child(i);
    QCOMPARE(sorted, expected);
    // With the keys gone the items compare through the collator again.
    QVERIFY(*root->child(0) < *root->child(1));
    QVERIFY(!(*root->child(1) < *root->child(0)));
}

void TestLibraryOrder::abandonedKeysLeaveTheItemsAlone() {
    // A scan given up before its end, its batches still waiting or being
    // worked on: its items compare through the collator again, even while
    // the next scan's keys are in use.
    std::vector<std::unique_ptr<LibraryItem>> abandoned;
    {
        LibrarySortKeys keys;
        for (int i = 0; i < 20000; ++i) {
            const QString name = QStringLiteral("%1 Track.mp3").arg(i);
            abandoned.emplace_back(item(name, "/m/" + name, false));
            keys.add(abandoned.back().get());
            if (i % 100 == 0)
                keys.submit();
        }
    }
    QScopedPointer<LibraryItem> fresh(item("x.mp3", "/n/x.mp3", false));
    LibrarySortKeys next;
    next.add(fresh.data());
    next.activate();
    // Where the platform makes no keys the items compare through the collator
    // all along.
    QCOMPARE(LibrarySortKeys::active(), LibrarySortKeys::available());
    QVERIFY(*abandoned[2] < *abandoned[10]);
    QVERIFY(!(*abandoned[10] < *abandoned[2]));
}

ONDAVOX_TEST_MAIN(TestLibraryOrder)
#include "tst_libraryorder.moc"
