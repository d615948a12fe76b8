/*
 * Feeds path strings to isSupportedTrack() and compares its verdict with the table, one run of
 * suffixRule() for each row of suffixRule_data(). The paths are text only, no file is created, so
 * the name alone decides. MP3 and WAV pass in upper, lower or mixed case.
 */
#include "library/core/supportedtrack.h"
#include "tests/support/testenvironment.h"

class TestSupportedTrack : public QObject {
    Q_OBJECT
private slots:
    void suffixRule_data();
    void suffixRule();
};

void TestSupportedTrack::suffixRule_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("supported");
    QTest::newRow("mp3") << "/music/a.mp3" << true;
    QTest::newRow("upper MP3") << "/music/Song.MP3" << true;
    QTest::newRow("mixed Wav") << "/music/take.Wav" << true;
    QTest::newRow("dots in name") << "/music/01. Intro.v2.wav" << true;
    // The name is nothing but a dot and a suffix, and that is enough.
    QTest::newRow("hidden-style name") << "/music/.mp3" << true;
    QTest::newRow("partial download") << "/music/a.mp3.part" << false;
    QTest::newRow("temporary") << "/music/w.mp3.tmp" << false;
    QTest::newRow("flac") << "/music/b.flac" << false;
    QTest::newRow("no suffix") << "/music/mp3" << false;
    QTest::newRow("dot only in folder") << "/music/x.mp3/track" << false;
    QTest::newRow("suffix is longer") << "/music/a.mp3x" << false;
    QTest::newRow("suffix is shorter") << "/music/a.mp" << false;
    // The text after the last dot is empty here; the "mp3" before it no longer counts.
    QTest::newRow("trailing dot") << "/music/a.mp3." << false;
    QTest::newRow("empty") << "" << false;
}

void TestSupportedTrack::suffixRule() {
    QFETCH(QString, path);
    QFETCH(bool, supported);
    QCOMPARE(isSupportedTrack(path), supported);
}

ONDAVOX_TEST_MAIN(TestSupportedTrack)
#include "tst_supportedtrack.moc"
