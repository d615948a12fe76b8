// The order of an album folder's pictures: rank, then natural collation, then
// code units; the listing's filters. The order must not depend on the process
// locale: tests run under C.UTF-8, where a plain collator ignores numeric mode.

#include "artwork/core/albumpicturelisting.h"
#include "tests/support/testenvironment.h"

#include <algorithm>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLocale>

class AlbumPictureListingTest : public QObject {
    Q_OBJECT

private slots:
    // The default locale is shared by the whole process, so a row of order() that sets en_US would
    // otherwise affect the cases after it, even when it fails.
    void cleanup() { QLocale::setDefault(QLocale::system()); }

    // Rank 0 needs the whole name before the suffix to match, in either case; rank 1 needs only a
    // beginning of "cover" or "front"; everything else is 2. So "cover.large.jpg" gets 1, because
    // "cover.large" is more than "cover".
    void rankOf_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("rank");
        QTest::newRow("cover") << "cover.jpg" << 0;
        QTest::newRow("Folder upper case") << "Folder.PNG" << 0;
        QTest::newRow("front") << "front.jpeg" << 0;
        QTest::newRow("AlbumArt") << "AlbumArt.gif" << 0;
        QTest::newRow("two suffixes") << "cover.large.jpg" << 1;
        QTest::newRow("begins with cover") << "cover2.jpg" << 1;
        QTest::newRow("begins with front") << "Frontside.webp" << 1;
        QTest::newRow("folder prefix is not enough") << "folder2.jpg" << 2;
        QTest::newRow("cover inside the name") << "my cover.jpg" << 2;
        QTest::newRow("back") << "back.jpg" << 2;
    }
    void rankOf() {
        QFETCH(QString, name);
        QFETCH(int, rank);
        QCOMPARE(AlbumPictureListing::rankOf(name), rank);
    }

    void order_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QStringList>("expected");
        // Each list is already in its expected order. In the first, cover and Front have rank 0,
        // cover2 has rank 1, and the rest share rank 2, where 2 precedes 10 by number and digits
        // precede letters.
        const QList<QPair<QString, QStringList>> cases{
            {"album folder",
             {"cover.jpg", "Front.png", "cover2.jpg", "2.jpg", "10.jpg", "back.jpg"}},
            {"numbers across a hundred", {"1.png", "9.png", "10.png", "99.png", "100.png"}},
            // Equal under the collator: case and leading zeros fall back to code units.
            {"case only", {"A.jpg", "a.jpg", "b.jpg"}},
            {"leading zeros", {"02.jpg", "2.jpg", "3.jpg"}},
            {"scan numbers", {"scan 2.jpg", "scan 10.jpg", "Scan 11.jpg"}},
        };
        // Five lists under two locales give ten rows. The first label is only a name: order()
        // changes the locale for "en_US" alone.
        for (const QString& locale : {QStringLiteral("process (C.UTF-8)"), QStringLiteral("en_US")})
            for (const auto& c : cases)
                QTest::newRow(qPrintable(c.first + " / " + locale)) << locale << c.second;
    }
    void order() {
        QFETCH(QString, locale);
        QFETCH(QStringList, expected);
        if (locale == "en_US")
            QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // Every rotation and the reverse of the input sort the same way.
        for (int shift = 0; shift < expected.size(); ++shift) {
            QStringList names = expected;
            std::rotate(names.begin(), names.begin() + shift, names.end());
            for (int reversed = 0; reversed < 2; ++reversed) {
                if (reversed)
                    std::reverse(names.begin(), names.end());
                // Sorting a copy keeps the rotated order in names, so the second pass reverses
                // that rotation and not a sorted list. Six names give twelve inputs.
                QStringList sorted = names;
                AlbumPictureListing::sortFileNames(sorted);
                QCOMPARE(sorted, expected);
            }
        }
    }

    // The files are empty, so the listing has to judge by name, kind and permission, not by
    // content. Of the fourteen names, the heic, the text file, the hidden one and the one without
    // a suffix drop out.
    void listingKeepsReadablePlainPictureFiles() {
        QTemporaryDir dir;
        const QStringList files{"Front.png",   "cover.jpg", "cover2.jpg",      "back.jpg",
                                "10.jpg",      "2.jpg",     "cover.large.jpg", "LINER.JPG",
                                "scan.TIFF",   "art.webp",  "photo.heic",      "notes.txt",
                                ".hidden.jpg", "noext"};
        for (const QString& name : files)
            QVERIFY(writeEmpty(dir.filePath(name)));
        // A folder with a picture's name must not be listed, nor the cover inside it be found.
        QVERIFY(QDir(dir.path()).mkdir("inner.jpg"));
        QVERIFY(writeEmpty(dir.filePath("inner.jpg/cover.jpg")));

        // Letter case does not separate names here: by code units alone LINER.JPG would come
        // before art.webp.
        QStringList expected{"cover.jpg", "Front.png", "cover.large.jpg", "cover2.jpg",
                             "2.jpg",     "10.jpg",    "art.webp",        "back.jpg",
                             "LINER.JPG", "scan.TIFF"};
        // The listing returns absolute paths, while sorting and ranking take bare file names.
        for (QString& name : expected)
            name = QDir(dir.path()).absoluteFilePath(name);
        QCOMPARE(AlbumPictureListing::listFolder(dir.path()), expected);
    }

    void unreadableFileIsNotListed() {
        ONDAVOX_SKIP_UNLESS_PERMISSIONS_BIND();
        QTemporaryDir dir;
        QVERIFY(writeEmpty(dir.filePath("cover.jpg")));
        QVERIFY(writeEmpty(dir.filePath("locked.jpg")));
        // Without read permission the name still shows in the folder, so the listing has to test
        // the file itself. The readable cover proves that the folder was listed at all.
        QVERIFY(QFile::setPermissions(dir.filePath("locked.jpg"), QFileDevice::WriteOwner));
        QCOMPARE(AlbumPictureListing::listFolder(dir.path()),
                 QStringList{QDir(dir.path()).absoluteFilePath("cover.jpg")});
    }

    void missingFolderListsNothing() {
        QTemporaryDir dir;
        QVERIFY(AlbumPictureListing::listFolder(dir.filePath("gone")).isEmpty());
        // QDir takes an empty path as the current folder, so this input has to give an empty list
        // of its own accord.
        QVERIFY(AlbumPictureListing::listFolder(QString()).isEmpty());
    }

private:
    // Opening for writing creates the file but not its folder, which must exist already; the file
    // closes as it goes out of scope.
    static bool writeEmpty(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly);
    }
};

ONDAVOX_TEST_MAIN(AlbumPictureListingTest)
#include "tst_albumpicturelisting.moc"
