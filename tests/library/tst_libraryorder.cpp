#include "library/core/itemroles.h"
#include "library/libraryitem.h"
#include "library/core/naturalcollator.h"
#include "library/librarysortkeys.h"
#include "tests/support/testenvironment.h"

#include <algorithm>
#include <QLocale>
#include <QTreeWidget>

namespace {

QStringList naturallySorted(QStringList names) {
    const QCollator collator = naturalCollator();
    std::sort(names.begin(), names.end(), [&collator](const QString& a, const QString& b) {
        return collator.compare(a, b) < 0;
    });
    return names;
}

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
    QCOMPARE(naturallySorted({"Track 100", "track 9", "TRACK 10"}),
             QStringList({"track 9", "TRACK 10", "Track 100"}));
    const QCollator collator = naturalCollator();
    QCOMPARE(collator.compare("Beatles", "beatles"), 0);
    QVERIFY(collator.compare("alpha", "Beta") < 0);
    QVERIFY(collator.compare("Alpha", "beta") < 0);
}

void TestLibraryOrder::itemOrder_data() {
    QTest::addColumn<QString>("firstName");
    QTest::addColumn<bool>("firstIsFolder");
    QTest::addColumn<QString>("secondName");
    QTest::addColumn<bool>("secondIsFolder");
    QTest::newRow("numbers by value") << "2 Intro.mp3" << false << "10 Outro.mp3" << false;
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
    // Enough items for the keys to be made in several parts, with names the
    // collator orders by number, ignoring case, by accents, and some equal
    // but for their path.
    QTreeWidget tree;
    LibraryItem* root = item("m", "/m", true);
    tree.addTopLevelItem(root);
    const QStringList stems = {"Track", "track", "TRACK 2", "Été", "ete", "Disc 10", "disc 9",
                               "Ünter", "unter", "10",      "9",   "a",   "B",       "ß"};
    for (int i = 0; i < 20000; ++i) {
        const QString name = QStringLiteral("%1 %2.mp3").arg(stems[i % stems.size()]).arg(i % 997);
        root->addChild(item(name, QStringLiteral("/m/%1/%2").arg(i % 3).arg(name), i % 7 == 0));
    }
    QList<QTreeWidgetItem*> expected;
    for (int i = 0; i < root->childCount(); ++i)
        expected << root->child(i);
    std::stable_sort(expected.begin(), expected.end(),
                     [](const QTreeWidgetItem* a, const QTreeWidgetItem* b) { return *a < *b; });
    {
        const LibrarySortKeys keys(root);
        QVERIFY(LibrarySortKeys::active());
        tree.sortItems(0, Qt::AscendingOrder);
    }
    QVERIFY(!LibrarySortKeys::active());
    QList<QTreeWidgetItem*> sorted;
    for (int i = 0; i < root->childCount(); ++i)
        sorted << root->child(i);
    QCOMPARE(sorted, expected);
    // With the keys gone the items compare through the collator again.
    QVERIFY(*root->child(0) < *root->child(1));
    QVERIFY(!(*root->child(1) < *root->child(0)));
}

ONDAVOX_TEST_MAIN(TestLibraryOrder)
#include "tst_libraryorder.moc"
