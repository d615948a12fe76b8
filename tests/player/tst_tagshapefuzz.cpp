// A fuzz run of the tag and chunk shapes the MP3 and WAV paths meet, against
// the real media player: APE footers (sizes around the footer's own size and
// the 32-bit wrap, every flag pattern, with a header, before an ID3v1 tag, on
// a WAV file), ID3v1 tags, ID3v2 sizes (syncsafe and not), RIFF, "fmt ",
// "data" and other chunk sizes. Each file is played by a child process of this
// test, so that a decoder that aborts takes only the child down; every shape
// that aborts must be one the player refuses before playback
// (hasImpossibleApeFooter). The shapes that aborted are listed in the output.

#include "player/core/tagfootercheck.h"
#include "tests/support/testenvironment.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMediaPlayer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QtEndian>

#include <vector>

namespace {

// The name is more than a label: everyAbortingShapeIsRefused() derives the file's suffix from it.
// A name with "wav" or "chunk" in it, or starting with "RIFF", is written as .wav, the rest as
// .mp3, so rewording a name can change how its shape is played.
struct Shape {
    QString name;
    QByteArray content;
};

// Gives the same bytes on any host: 2000 (0x7d0) becomes d0 07 00 00.
QByteArray le32(quint32 value) {
    QByteArray bytes(4, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

// Spreads the low 28 bits over four bytes, seven in each, highest first: 200 becomes 00 00 01 48.
// Bits above the 28th are dropped, so 0x0fffffff is the largest size that survives.
QByteArray syncsafe(quint32 value) {
    QByteArray bytes;
    for (int shift = 21; shift >= 0; shift -= 7)
        bytes.append(char((value >> shift) & 0x7f));
    return bytes;
}

// Builds 32 bytes: 8 of magic, four 4-byte fields and 8 zero bytes. The size is written as given,
// whatever precedes the footer, and one item is announced though none is written. The flags alone
// turn the same block into a header.
QByteArray apeFooter(quint32 size, quint32 flags) {
    return "APETAGEX" + le32(2000) + le32(size) + le32(1) + le32(flags) + QByteArray(8, '\0');
}

QString hex(quint32 value) {
    return QString::number(value, 16);
}

// Wants a WAV file whose 16-byte "fmt " body follows the 12-byte RIFF header at once: the cuts at
// 12, 16, 20 and 36 below rely on that layout.
std::vector<Shape> tagShapes(const QByteArray& mp3, const QByteArray& wav) {
    std::vector<Shape> shapes;
    const QByteArray id3v1 = "TAG" + QByteArray(125, '\0');
    // The upper values sit around 2^32 - 32: adding the footer's 32 bytes to 0xffffffdf gives
    // 0xffffffff, to 0xffffffe0 wraps to 0, and to 0xffffffe1 wraps to 1.
    const quint32 sizes[] = {0,          1,          31,         32,         33,
                             64,         2000,       0x7fffffff, 0xffffffdf, 0xffffffe0,
                             0xffffffe1, 0xfffffff0, 0xffffffff};
    const quint32 flagSets[] = {0, 0x80000000, 0x20000000, 0x40000000, 0xffffffff};
    for (const quint32 size : sizes) {
        for (const quint32 flags : flagSets)
            shapes.push_back({QStringLiteral("mp3 + APE footer size=%1 flags=%2")
                                  .arg(hex(size), hex(flags)),
                              mp3 + apeFooter(size, flags)});
        // Here the footer no longer ends the file: the 128 bytes of the ID3v1 tag come after it,
        // so a check has to look behind that tag.
        shapes.push_back({QStringLiteral("mp3 + APE footer size=%1 + ID3v1").arg(hex(size)),
                          mp3 + apeFooter(size, 0) + id3v1});
        shapes.push_back({QStringLiteral("mp3 + APE header and footer size=%1").arg(hex(size)),
                          mp3 + apeFooter(size, 0xa0000000) + apeFooter(size, 0x80000000)});
        shapes.push_back({QStringLiteral("wav + APE footer size=%1").arg(hex(size)),
                          wav + apeFooter(size, 0)});
    }
    shapes.push_back({QStringLiteral("APE footer alone size=ffffffff"), apeFooter(0xffffffff, 0)});
    shapes.push_back({QStringLiteral("mp3 + ID3v1"), mp3 + id3v1});
    shapes.push_back({QStringLiteral("ID3v1 alone"), id3v1});

    // A size of mp3.size() makes the tag claim exactly the audio behind it, and 100 more runs past
    // the end of the file.
    const quint32 id3Sizes[] = {0, 1, 10, 100, quint32(mp3.size()), quint32(mp3.size()) + 100,
                                0x0fffffff};
    for (const quint32 size : id3Sizes) {
        // The uchar cast in the name keeps '\xff' from printing as ffffffff where char is signed.
        // The explicit length 5 keeps the zero byte, at which a plain C string would end.
        for (const char flags : {'\x00', '\x10', '\x40', '\xff'})
            shapes.push_back({QStringLiteral("ID3v2.4 size=%1 flags=%2 + mp3")
                                  .arg(hex(size), hex(uchar(flags))),
                              QByteArray("ID3\x04\x00", 5) + flags + syncsafe(size) + mp3});
        QByteArray raw(4, '\0');
        // Sets the top bit of each size byte, which a syncsafe size never has: 100 (0x64) becomes
        // 80 80 80 e4.
        qToBigEndian(size | 0x80808080u, raw.data());
        shapes.push_back({QStringLiteral("ID3v2.3 unsynchronised size bytes=%1 + mp3")
                              .arg(hex(size | 0x80808080u)),
                          QByteArray("ID3\x03\x00\x00", 6) + raw + mp3});
        shapes.push_back({QStringLiteral("ID3v2.4 size=%1 + wav").arg(hex(size)),
                          QByteArray("ID3\x04\x00\x00", 6) + syncsafe(size) + wav});
    }

    const QByteArray body = wav.mid(12);
    // wav.size() - 8 is the honest value, as the field does not count the "RIFF" id and itself;
    // that shape is the control among the wrong ones.
    const quint32 riffSizes[] = {0, 4, 36, quint32(wav.size()) - 8, quint32(wav.size()),
                                 0x7fffffff, 0xffffffff};
    for (const quint32 size : riffSizes)
        shapes.push_back({QStringLiteral("RIFF size=%1").arg(hex(size)),
                          "RIFF" + le32(size) + "WAVE" + body});
    // Replaces just the length field. With 16 the chunk is as it was; with 14 a reader stepping by
    // size lands inside the format fields, and with 18 two bytes into the "data" id.
    for (const quint32 size : {0u, 14u, 15u, 16u, 18u, 40u, 0xffffu, 0x7fffffffu, 0xffffffffu})
        shapes.push_back({QStringLiteral("fmt chunk size=%1").arg(hex(size)),
                          wav.left(16) + le32(size) + wav.mid(20)});
    const int data = wav.indexOf("data");
    const QByteArray samples = wav.mid(data + 8);
    for (const quint32 size : {0u, 1u, quint32(samples.size()) + 1000, 0x7fffffffu, 0xfffffffeu,
                               0xffffffffu})
        shapes.push_back({QStringLiteral("data chunk size=%1").arg(hex(size)),
                          wav.left(data + 4) + le32(size) + samples});
    // The new chunk goes between "fmt " and "data" and carries four bytes whatever its size says.
    // With size 0, a reader stepping by size takes "INFO" for the next chunk's id and "data" for
    // its length.
    for (const char* id : {"LIST", "id3 ", "ID3 ", "junk"}) {
        for (const quint32 size : {0u, 1u, 0x7fffffffu, 0xffffffffu})
            shapes.push_back({QStringLiteral("'%1' chunk size=%2").arg(QLatin1String(id), hex(size)),
                              wav.left(36) + id + le32(size) + "INFO" + wav.mid(36)});
    }
    return shapes;
}

// False as well when the program cannot be started or takes over 30 seconds, so a missing tool
// fails the test instead of skipping it.
bool run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

// The child: plays one file muted until the player has loaded it, failed or
// finished, then exits normally. An abort in the decoder ends it by a signal.
int playOne(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QMediaPlayer player;
    // The 200 ms leave the decoder running a little after the status change, so that an abort just
    // behind it still ends this process. Being called twice does no harm.
    const auto finish = [&app] { QTimer::singleShot(200, &app, &QCoreApplication::quit); };
    // LoadedMedia is not waited for: it can come before any sound is decoded, and quitting then
    // could miss an abort.
    QObject::connect(&player, &QMediaPlayer::mediaStatusChanged, &app,
                     [&](QMediaPlayer::MediaStatus status) {
                         if (status == QMediaPlayer::BufferedMedia ||
                             status == QMediaPlayer::InvalidMedia ||
                             status == QMediaPlayer::EndOfMedia)
                             finish();
                     });
    // QOverload picks the signal, as error is also the name of the getter.
    QObject::connect(&player, QOverload<QMediaPlayer::Error>::of(&QMediaPlayer::error), &app,
                     finish);
    player.setMuted(true);
    player.setMedia(QUrl::fromLocalFile(QString::fromLocal8Bit(argv[2])));
    player.play();
    // A shape that neither loads nor fails is a hang, not a crash: it is let go.
    QTimer::singleShot(10000, &app, &QCoreApplication::quit);
    return app.exec();
}

} // namespace

class TagShapeFuzzTest : public QObject {
    Q_OBJECT

private slots:
    void everyAbortingShapeIsRefused();
};

// Plays the shapes in batches, then asks the player's check about those whose child crashed. A
// shape that is refused but plays well is no failure here.
void TagShapeFuzzTest::everyAbortingShapeIsRefused() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString source = dir.filePath(QStringLiteral("source.wav"));
    const QString tone = dir.filePath(QStringLiteral("tone.mp3"));
    const QString shortWav = dir.filePath(QStringLiteral("short.wav"));
    // The source must exist before lame encodes it. The second WAV file, 16-bit mono at 8000 Hz,
    // keeps the many shapes built on it small.
    QVERIFY(run(QStringLiteral("sox"),
                {"-n", "-r", "44100", "-c", "2", source, "synth", "0.3", "sine", "440"}));
    QVERIFY(run(QStringLiteral("lame"), {"--quiet", source, tone}));
    QVERIFY(run(QStringLiteral("sox"), {"-n", "-r", "8000", "-c", "1", "-b", "16", shortWav,
                                        "synth", "0.3", "sine", "440"}));
    QFile mp3File(tone);
    QFile wavFile(shortWav);
    QVERIFY(mp3File.open(QIODevice::ReadOnly) && wavFile.open(QIODevice::ReadOnly));
    const std::vector<Shape> shapes = tagShapes(mp3File.readAll(), wavFile.readAll());

    constexpr int Parallel = 6;
    QStringList aborted;
    QStringList notRefused;
    for (size_t first = 0; first < shapes.size(); first += Parallel) {
        std::vector<std::unique_ptr<QProcess>> children;
        std::vector<QString> files;
        // The last batch may be shorter: with 187 shapes it starts at 186 and holds one.
        for (size_t i = first; i < qMin(shapes.size(), first + Parallel); ++i) {
            const QString file = dir.filePath(QStringLiteral("shape%1.%2")
                                                  .arg(i)
                                                  .arg(shapes[i].name.contains("wav") ||
                                                               shapes[i].name.contains("chunk") ||
                                                               shapes[i].name.startsWith("RIFF")
                                                           ? "wav"
                                                           : "mp3"));
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            QCOMPARE(out.write(shapes[i].content), qint64(shapes[i].content.size()));
            // Closed before the child starts, so that the buffered bytes are in the file when it
            // is opened there.
            out.close();
            files.push_back(file);
            children.push_back(std::make_unique<QProcess>());
            children.back()->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            // Starts this same executable again; main() sends the two arguments to playOne().
            children.back()->start(QCoreApplication::applicationFilePath(),
                                   {QStringLiteral("--play-one"), file});
        }
        for (size_t k = 0; k < children.size(); ++k) {
            QProcess& child = *children[k];
            // Longer than the child's own 10 second limit, so running out means that its event
            // loop is stuck. The batch runs side by side, and waiting in turn costs about as much
            // as its slowest child.
            QVERIFY2(child.waitForFinished(60000), qPrintable(shapes[first + k].name));
            // The exit code is not looked at: a file the player rejects with an error still counts
            // as survived.
            if (child.exitStatus() == QProcess::NormalExit)
                continue;
            const QByteArray& content = shapes[first + k].content;
            const Shape& shape = shapes[first + k];
            aborted << shape.name;
            // The check gets the tail and the full size apart. For content shorter than the tail,
            // right() returns all of it.
            if (!hasImpossibleApeFooter(content.right(int(tagFooterTailBytes)), content.size()))
                notRefused << shape.name;
        }
    }
    // Printed before the verdict, so the list is there when the test fails too.
    qInfo("%d shapes played, %d aborted the player:", int(shapes.size()), int(aborted.size()));
    for (const QString& name : aborted)
        qInfo("  %s", qPrintable(name));
    QVERIFY2(notRefused.isEmpty(), qPrintable(QStringLiteral("aborting shapes not refused: ") +
                                              notRefused.join(QStringLiteral("; "))));
}

// Written out because the child must branch off before the test environment and the QApplication
// are set up. Other arguments go on to QTest.
int main(int argc, char** argv) {
    if (argc == 3 && qstrcmp(argv[1], "--play-one") == 0)
        return playOne(argc, argv);
    ondavox::test::TestEnvironment environment;
    QApplication app(argc, argv);
    environment.applyIdentity();
    TagShapeFuzzTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_tagshapefuzz.moc"
