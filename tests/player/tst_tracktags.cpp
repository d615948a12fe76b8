// Tags for the media controls: what a tagged MP3 gives, and that a missing,
// untagged, broken, cut, oversized or foreign file gives no tags and returns.

#include "player/mpris/tracktags.h"
#include "tests/support/testenvironment.h"

#include <QApplication>
#include <QProcess>

namespace {

using ondavox::test::runProgram;

bool writeFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

} // namespace

class TrackTagsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void readsTagsOfMp3();
    void badFilesGiveNoTags_data();
    void badFilesGiveNoTags();

private:
    QString file(const QString& name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

void TrackTagsTest::initTestCase() {
    QVERIFY(dir.isValid());
    QVERIFY(runProgram("sox", {"-n", "-r", "44100", "-c", "2", file("plain.wav"), "synth", "0.5", "sine",
                        "440"}));
    QVERIFY(runProgram("lame", {"--quiet", "--tt", "Título", "--ta", "Artist", "--tl", "Album", "--tn",
                         "7/12", file("plain.wav"), file("tagged.mp3")}));
    QVERIFY(runProgram("lame", {"--quiet", file("plain.wav"), file("untagged.mp3")}));

    QFile tagged(file("tagged.mp3"));
    QVERIFY(tagged.open(QIODevice::ReadOnly));
    const QByteArray bytes = tagged.readAll();
    // Cut inside its tag, and an ID3v2 header that claims far more than follows.
    QVERIFY(writeFile(file("cut.mp3"), bytes.left(40)));
    QByteArray lying = bytes.left(10);
    for (int i = 6; i < 10; ++i)
        lying[i] = 0x7f; // the largest synchsafe tag size
    QVERIFY(writeFile(file("lying.mp3"), lying + QByteArray(200, '\xff')));
    QVERIFY(writeFile(file("garbage.mp3"), QByteArray(60000, 'x')));
    QVERIFY(writeFile(file("riff.wav"), QByteArray("RIFF\xff\xff\xff\x7fWAVEjunk", 16)));
    QVERIFY(writeFile(file("empty.mp3"), QByteArray()));
    QVERIFY(writeFile(file("tags.txt"), bytes));
    // Sparse: over the size limit without taking the disk.
    QFile huge(file("huge.mp3"));
    QVERIFY(huge.open(QIODevice::WriteOnly));
    QVERIFY(huge.write(bytes.left(4096)) == 4096);
    QVERIFY(huge.resize(MaxTaggedFileBytes + 1));
}

void TrackTagsTest::readsTagsOfMp3() {
    const TrackTags tags = readTrackTags(file("tagged.mp3"));
    QCOMPARE(tags.title, QString("Título"));
    QCOMPARE(tags.artist, QString("Artist"));
    QCOMPARE(tags.album, QString("Album"));
    QCOMPARE(tags.trackNumber, 7);
}

void TrackTagsTest::badFilesGiveNoTags_data() {
    QTest::addColumn<QString>("name");
    for (const char* name : {"plain.wav", "untagged.mp3", "cut.mp3", "lying.mp3", "garbage.mp3",
                             "riff.wav", "empty.mp3", "tags.txt", "huge.mp3", "missing.mp3"})
        QTest::newRow(name) << QString(name);
}

void TrackTagsTest::badFilesGiveNoTags() {
    QFETCH(QString, name);
    QVERIFY(readTrackTags(file(name)).isEmpty());
}

ONDAVOX_TEST_MAIN(TrackTagsTest)
#include "tst_tracktags.moc"
