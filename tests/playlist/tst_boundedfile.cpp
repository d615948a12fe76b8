/*
 * Checks reading and writing whole files through readBoundedFile() and writeWholeFile(): a
 * replaced file reads back exactly, the size limit is inclusive, and a write that fails reports
 * false and leaves the earlier content in place. Each test works in its own temporary folder, and
 * several also list that folder to see that no extra file stays behind.
 */
#include "playlist/core/boundedfile.h"
#include "tests/playlist/filesizelimit.h"
#include "tests/support/testenvironment.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#endif

namespace {

// The marker keeps a file that cannot be opened from comparing equal to an empty one.
QByteArray contentOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

} // namespace

class BoundedFileTest : public QObject {
    Q_OBJECT

private slots:
    void writesAndReadsBack() {
        QTemporaryDir dir;
        const QString path = dir.filePath("list.m3u8");
        QString error;
        QVERIFY(writeWholeFile(path, "old content\n", &error));
        QVERIFY(writeWholeFile(path, "#EXTM3U\na.mp3\n", &error));
        const BoundedFileRead read = readBoundedFile(path);
        QCOMPARE(read.status, BoundedFileRead::Status::Ok);
        QCOMPARE(read.bytes, QByteArray("#EXTM3U\na.mp3\n"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"list.m3u8"});
    }

    void sizeLimitOnReading() {
        QTemporaryDir dir;
        const QString path = dir.filePath("big.m3u");
        {
            // The inner scope closes the file before it is read back.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.resize(ownFileByteLimit)); // sparse: no real disk use
        }
        BoundedFileRead read = readBoundedFile(path);
        QCOMPARE(read.status, BoundedFileRead::Status::Ok);
        QCOMPARE(read.bytes.size(), int(ownFileByteLimit));
        // One byte past the limit turns the same file from Ok into CannotOpen, with no partial
        // bytes returned.
        QVERIFY(QFile(path).resize(ownFileByteLimit + 1));
        read = readBoundedFile(path);
        QCOMPARE(read.status, BoundedFileRead::Status::CannotOpen);
        QVERIFY(read.bytes.isEmpty());
    }

    void unopenableFiles_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("missing") << "missing.m3u8";
        QTest::newRow("folder") << "folder.m3u8";
    }

    void unopenableFiles() {
        QFETCH(QString, name);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("folder.m3u8"));
        QCOMPARE(readBoundedFile(dir.filePath(name)).status, BoundedFileRead::Status::CannotOpen);
        QString error;
        // Writing is tried for the folder row alone, as the missing name has an existing parent
        // and could simply be created.
        if (name == "folder.m3u8") {
            QVERIFY(!writeWholeFile(dir.filePath(name), "x", &error));
            QVERIFY(!error.isEmpty());
        }
    }

    void failedOpenKeepsTheOldFile() {
        QTemporaryDir dir;
        // The parent folder does not exist, so there is nowhere to create the file.
        const QString path = dir.filePath("missing-folder/list.m3u8");
        QString error;
        QVERIFY(!writeWholeFile(path, "new", &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!QFile::exists(path));
    }

    // A write that fails half-way (the disk fills up) must leave the old file
    // exactly as it was and no half-written file behind.
    void failedWriteKeepsTheOldFile() {
#ifdef Q_OS_UNIX
        QTemporaryDir dir;
        const QString path = dir.filePath("queue-session.json");
        const QByteArray old(100 * 1024, 'o');
        QString error;
        QVERIFY(writeWholeFile(path, old, &error));
        // The old 100 KiB fit under the 256 KiB limit set below, while these 4 MiB cross it part
        // of the way through.
        const QByteArray replacement(4 * 1024 * 1024, 'n');
        bool written = true;
        {
            // The limit holds for the whole process, so this scope ends it before the checks and
            // the second write.
            FileSizeLimit limit(256 * 1024);
            if (!limit.isActive())
                QSKIP("cannot lower the file size limit");
            written = writeWholeFile(path, replacement, &error);
        }
        QVERIFY(!written);
        // The system's reason, not Qt's "Unknown error" for a short write.
        QCOMPARE(error, QString::fromLocal8Bit(std::strerror(EFBIG)));
        QCOMPARE(contentOf(path), old);
        // Hidden entries are listed too, so a leftover with a dot name would also fail the test.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{"queue-session.json"});
        // Once there is room again the same write succeeds.
        QVERIFY2(writeWholeFile(path, replacement, &error), qPrintable(error));
        QCOMPARE(contentOf(path), replacement);
#else
        QSKIP("needs a POSIX file size limit");
#endif
    }

    void unwritableFolderKeepsTheOldFile() {
        ONDAVOX_SKIP_UNLESS_PERMISSIONS_BIND();
        QTemporaryDir dir;
        const QString path = dir.filePath("list.m3u8");
        QString error;
        QVERIFY(writeWholeFile(path, "old\n", &error));
        // Without write permission the folder accepts no new entries, though the file in it can
        // still be read.
        QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));
        const bool written = writeWholeFile(path, "new\n", &error);
        // Restored before the checks, because a failing QVERIFY returns at once and QTemporaryDir
        // could then not delete the file.
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY(!written);
        QCOMPARE(contentOf(path), QByteArray("old\n"));
    }
};

ONDAVOX_TEST_MAIN(BoundedFileTest)
#include "tst_boundedfile.moc"
