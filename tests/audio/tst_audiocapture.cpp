// AudioCapture over a scripted platform: the start sequence and its failures,
// mix-format validation, sample conversion, the per-tick drain and the
// release order.

#include "audio/audiocapture.h"
#include "audio/descriptorreadnotifier.h"
#include "tests/audio/scriptedloopbackplatform.h"
#include "tests/support/testenvironment.h"

#include <cmath>
#include <functional>
#include <cstring>
#include <limits>
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QLoggingCategory>
#include <QSignalSpy>
#include <QThread>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

// Test data columns carry these types inside QVariant, which needs them registered as metatypes.
// The macro specialises a Qt template, so it has to stay outside the unnamed namespace below.
Q_DECLARE_METATYPE(MixFormat)
Q_DECLARE_METATYPE(ScriptedLoopbackPlatform::Failure)
Q_DECLARE_METATYPE(ScriptedLoopbackPlatform::Packet)

namespace {

using Packet = ScriptedLoopbackPlatform::Packet;
using Failure = ScriptedLoopbackPlatform::Failure;

// The order is part of what the tests check. They also cut prefixes from this list by position:
// the first 5 entries end with mixFormat, so a new step shifts those expectations.
const QStringList startCalls{
    "initialize", "createEnumerator", "defaultRenderEndpoint", "activateAudioClient",
    "mixFormat",  "initializeStream", "captureService",        "start"};
// A full release of a running capture. mid(2) drops the stream stop and the capture client, which
// leaves the release of a start that got no further than the mix format or the stream
// initialisation.
const QStringList releaseCalls{"stop",
                               "releaseCaptureClient",
                               "releaseAudioClient",
                               "releaseEndpoint",
                               "releaseEnumerator",
                               "freeMixFormat",
                               "uninitialize"};

// Little-endian sample writers.
struct Bytes {
    QByteArray data;
    Bytes& u8(int v) {
        data.append(char(v));
        return *this;
    }
    // The cast to unsigned keeps the two's complement bits, and le writes the lowest bytes first:
    // -8192 is 0xE000 in 16 bits and becomes the bytes 00 E0.
    Bytes& s16(int v) { return le(std::uint32_t(v), 2); }
    Bytes& s24(int v) { return le(std::uint32_t(v), 3); }
    Bytes& s32(std::int64_t v) { return le(std::uint32_t(v), 4); }
    // The bits are copied rather than converted, so infinities, NaN and the sign of -0.0 reach the
    // packet unchanged.
    Bytes& f32(float v) {
        std::uint32_t u;
        std::memcpy(&u, &v, 4);
        return le(u, 4);
    }
    Bytes& f64(double v) {
        std::uint64_t u;
        std::memcpy(&u, &v, 8);
        // le takes 32 bits at most, so the eight bytes of a double are written here.
        for (int i = 0; i < 8; ++i)
            data.append(char((u >> (8 * i)) & 0xFF));
        return *this;
    }
    // n must not exceed 4, since a shift by 32 or more is undefined for a 32-bit value.
    Bytes& le(std::uint32_t u, int n) {
        for (int i = 0; i < n; ++i)
            data.append(char((u >> (8 * i)) & 0xFF));
        return *this;
    }
};

const float inf = std::numeric_limits<float>::infinity();
const float notANumber = std::numeric_limits<float>::quiet_NaN();

MixFormat pcm(int channels, int bits) {
    return ScriptedLoopbackPlatform::format(MixFormat::tagPcm, channels, bits);
}
MixFormat ieee(int channels, int bits) {
    return ScriptedLoopbackPlatform::format(MixFormat::tagIeeeFloat, channels, bits);
}

// One capture over a scripted platform, with the platform's log kept beyond
// the capture's lifetime.
// The capture's progress lines, shown while one lives.
struct CaptureProgressShown {
    CaptureProgressShown() {
        // Filter rules are global to the process, so the progress lines are switched on for all
        // captures, not just one.
        QLoggingCategory::setFilterRules(QStringLiteral("ondavox.capture.info=true"));
    }
    // This clears the rules instead of restoring earlier ones, so with two nested objects the end
    // of the inner one would also switch the outer one off.
    ~CaptureProgressShown() { QLoggingCategory::setFilterRules(QString()); }
    CaptureProgressShown(const CaptureProgressShown&) = delete;
    CaptureProgressShown& operator=(const CaptureProgressShown&) = delete;
};

// Every message logged while one lives.
struct LoggedMessages {
    LoggedMessages() {
        // The list is shared by all objects of this type, so each new one starts it afresh.
        lines().clear();
        // A message handler is a plain function pointer, so the lambda can capture nothing and
        // writes to the static list. Messages are kept there and not passed on to the previous
        // handler.
        previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& text) { lines() << text; });
    }
    ~LoggedMessages() { qInstallMessageHandler(previous); }
    // A copy would put the previous handler back a second time, perhaps after another one had been
    // installed.
    LoggedMessages(const LoggedMessages&) = delete;
    LoggedMessages& operator=(const LoggedMessages&) = delete;
    static QStringList& lines() {
        static QStringList logged;
        return logged;
    }
    QtMessageHandler previous = nullptr;
};

// The signal handlers connected in the constructor hold this object's address, so a Rig has to
// stay where it was built.
struct Rig {
    std::shared_ptr<QStringList> log = std::make_shared<QStringList>();
    // Not owned: the capture owns the platform, so this pointer dangles once capture is reset. The
    // log is shared and stays readable.
    ScriptedLoopbackPlatform* platform;
    std::unique_ptr<AudioCapture> capture;
    QList<QVector<float>> blocks;
    QStringList order; // "format" and "block" in the order they arrived

    explicit Rig(const MixFormat& mix = ieee(2, 32)) {
        auto owned = std::make_unique<ScriptedLoopbackPlatform>(log);
        // The raw pointer has to be taken before the move, which leaves owned empty.
        platform = owned.get();
        platform->mix = mix;
        capture = std::make_unique<AudioCapture>(std::move(owned));
        QObject::connect(capture.get(), &AudioCapture::audioFrame,
                         [this](const QVector<float>& block, int frames) {
                             // Output is stereo whatever the mix has, so a block holds two floats
                             // per frame. On a mismatch QCOMPARE leaves this lambda and the block
                             // is not recorded.
                             QCOMPARE(block.size(), 2 * frames);
                             blocks.append(block);
                             order << "block";
                         });
        QObject::connect(capture.get(), &AudioCapture::formatChanged,
                         [this](const QAudioFormat&) { order << "format"; });
    }
    // Runs one drain pass at once, without waiting for the timer. The slot is looked up by name at
    // run time, so renaming it still compiles but fails here. QVERIFY leaves only this helper, and
    // the calling test goes on.
    void tick() {
        QVERIFY(
            QMetaObject::invokeMethod(capture.get(), "onSystemLoopbackTick", Qt::DirectConnection));
    }
    // mark is the log size noted earlier, so what comes back is the calls added since then.
    QStringList callsSince(int mark) const { return log->mid(mark); }
};

// Gives the list the exact type of the "expected" column, which a bare braced list could not do
// after <<.
QVector<float> interleaved(std::initializer_list<float> values) {
    return QVector<float>(values);
}

} // namespace

class AudioCaptureTest : public QObject {
    Q_OBJECT

private slots:
    void convertsEachMixFormat_data() {
        QTest::addColumn<MixFormat>("mix");
        QTest::addColumn<QByteArray>("packet");
        QTest::addColumn<int>("frames");
        QTest::addColumn<QVector<float>>("expected");

        // Non-finite values are zeroed, not clamped, so infinity gives 0 and not 1. Finite ones
        // are clamped: 1.5 gives 1 and -3 gives -1.
        QTest::newRow("float32: non-finite to 0, clamped")
            << ieee(2, 32)
            << Bytes().f32(inf).f32(-inf).f32(notANumber).f32(1.5f).f32(-3.0f).f32(0.25f).data << 3
            << interleaved({0, 0, 0, 1, -1, 0.25f});
        QTest::newRow("float32 extensible")
            << ScriptedLoopbackPlatform::extensible(true, 2, 32, 32)
            << Bytes().f32(0.5f).f32(-0.5f).data << 1 << interleaved({0.5f, -0.5f});
        // The value -1e300 does not fit a float, so clamping has to work on the double before it
        // is narrowed. 0.1 is expected as the nearest float.
        QTest::newRow("float64: non-finite to 0, clamped, narrowed")
            << ScriptedLoopbackPlatform::extensible(true, 2, 64, 64)
            << Bytes().f64(HUGE_VAL).f64(std::nan("")).f64(2.0).f64(-1e300).f64(0.1).f64(-0.75).data
            << 3 << interleaved({0, 0, 1, -1, float(0.1), -0.75f});
        // Both signs are divided by 32768, so -32768 reaches exactly -1 while 32767 stays just
        // below 1.
        QTest::newRow("int16 limits")
            << pcm(2, 16) << Bytes().s16(-32768).s16(32767).s16(0).s16(1).data << 2
            << interleaved({-1.0f, 32767.0f / 32768.0f, 0, 1.0f / 32768.0f});
        // 0x800000 has the 24-bit sign bit set and stands for -8388608, which gives -1.0. 0xFFFFFF
        // is -1, hence the tiny negative result; without sign extension it would come out near 2.
        QTest::newRow("int24 packed, sign-extended")
            << pcm(2, 24) << Bytes().s24(0x800000).s24(0x7FFFFF).s24(1).s24(0xFFFFFF).data << 2
            << interleaved({-1.0f, float(8388607.0 / 8388608.0), float(1.0 / 8388608.0),
                            float(-1.0 / 8388608.0)});
        // The 24 valid bits sit at the top of the 32-bit container. Dividing the whole container
        // by 2147483648 therefore gives the right level: 0x7FFFFF00 yields the same value as
        // 0x7FFFFF over 8388608.
        QTest::newRow("int24 in 32-bit container, read by container")
            << ScriptedLoopbackPlatform::extensible(false, 2, 32, 24)
            << Bytes().s32(0x7FFFFF00).s32(-2147483648LL).data << 1
            << interleaved({float(double(0x7FFFFF00) / 2147483648.0), -1.0f});
        // The divisor is 2 to the 31st, so 2 to the 30th gives 0.5 and minus 2 to the 29th gives
        // -0.25.
        QTest::newRow("int32") << pcm(2, 32) << Bytes().s32(1 << 30).s32(-(1 << 29)).data << 1
                               << interleaved({0.5f, -0.25f});
        // 128 is the zero level: 0 maps to -128/128 = -1, and 255 to 127/128.
        QTest::newRow("uint8 offset binary")
            << pcm(2, 8) << Bytes().u8(0).u8(255).u8(128).u8(129).data << 2
            << interleaved({-1.0f, 127.0f / 128.0f, 0, 1.0f / 128.0f});
        // Two mono frames are two samples and come out as four floats, each sample on the left and
        // on the right.
        QTest::newRow("mono copied to both sides")
            << pcm(1, 16) << Bytes().s16(16384).s16(-8192).data << 2
            << interleaved({0.5f, 0.5f, -0.25f, -0.25f});
        // Each frame spans six floats, so the second one starts at -0.1. The 0.9 and 0.7 values
        // belong to the other four channels and must neither appear nor be mixed in.
        QTest::newRow("six channels: front pair only")
            << ieee(6, 32)
            << Bytes()
                   .f32(0.1f)
                   .f32(0.2f)
                   .f32(0.9f)
                   .f32(0.9f)
                   .f32(0.9f)
                   .f32(0.9f)
                   .f32(-0.1f)
                   .f32(-0.2f)
                   .f32(0.7f)
                   .f32(0.7f)
                   .f32(0.7f)
                   .f32(0.7f)
                   .data
            << 2 << interleaved({0.1f, 0.2f, -0.1f, -0.2f});
    }

    void convertsEachMixFormat() {
        QFETCH(MixFormat, mix);
        QFETCH(QByteArray, packet);
        QFETCH(int, frames);
        QFETCH(QVector<float>, expected);
        Rig rig(mix);
        QVERIFY(rig.capture->startSystemLoopback());
        // Queued after the start, so the packet can only be fetched by the tick that follows.
        rig.platform->packets = {Packet{packet, std::uint32_t(frames)}};
        rig.tick();
        QCOMPARE(rig.blocks.size(), 1);
        QCOMPARE(rig.blocks.first(), expected);
    }

    // Packets as long as real ones, whose two-channel samples are read in
    // runs: every value, wherever it falls in a run or after it, comes out
    // as it does alone.
    void longPacketsConvertSampleBySample_data() {
        QTest::addColumn<MixFormat>("mix");
        QTest::addColumn<int>("frames");
        QTest::addColumn<QByteArray>("packet");
        QTest::addColumn<QVector<float>>("expected");
        const float big = std::numeric_limits<float>::max();
        const float tiny = std::numeric_limits<float>::denorm_min();
        // There are 15 values, an odd number, so in a long stereo packet each one moves between
        // left and right and through different places in a run.
        const QVector<float> floats{inf, -inf, notANumber, 1.5f, -3.0f, 0.25f, -0.0f, 1.0f,
                                    -1.0f, tiny, 0.999f, -0.5f, big, -big, -notANumber};
        // Matches floats index by index, because both lists are walked with the same counter. Keep
        // their lengths equal when adding a value.
        const QVector<float> cleaned{0, 0, 0, 1, -1, 0.25f, -0.0f, 1, -1, tiny, 0.999f, -0.5f,
                                     1, -1, 0};
        const QVector<int> ints{-32768, 32767, 0, 1, -1, 12345, -23456, 255, -256, 16384, -16385};
        // The small counts and 37 give sample totals such as 2, 6, 10 and 74, which leave
        // different remainders after a run. 960 frames are 20 ms at the default 48000 Hz.
        for (int frames : {1, 2, 3, 4, 5, 37, 960}) {
            Bytes floatPacket, intPacket;
            QVector<float> floatExpected, intExpected;
            for (int i = 0; i < 2 * frames; ++i) {
                floatPacket.f32(floats[i % floats.size()]);
                floatExpected << cleaned[i % cleaned.size()];
                intPacket.s16(ints[i % ints.size()]);
                // The expected value is worked out one sample at a time, for example 16384 / 32768
                // = 0.5, independently of any run-wise reading in the capture.
                intExpected << ints[i % ints.size()] / 32768.0f;
            }
            QTest::addRow("float32, %d frames", frames)
                << ieee(2, 32) << frames << floatPacket.data << floatExpected;
            QTest::addRow("int16, %d frames", frames)
                << pcm(2, 16) << frames << intPacket.data << intExpected;
        }
    }

    void longPacketsConvertSampleBySample() {
        QFETCH(MixFormat, mix);
        QFETCH(int, frames);
        QFETCH(QByteArray, packet);
        QFETCH(QVector<float>, expected);
        Rig rig(mix);
        QVERIFY(rig.capture->startSystemLoopback());
        // Also at an odd address: the platform's buffer is not ours to align.
        const QByteArray shifted = QByteArray(1, 'x') + packet;
        // fromRawData makes no copy, which is what keeps the shifted address. The array named
        // shifted must therefore outlive the packet that points into it.
        const QByteArray unaligned =
            QByteArray::fromRawData(shifted.constData() + 1, packet.size());
        rig.platform->packets = {Packet{packet, std::uint32_t(frames)},
                                 Packet{unaligned, std::uint32_t(frames)}};
        // One tick drains both packets, the plain one and the shifted one, and both must give the
        // same values.
        rig.tick();
        QCOMPARE(rig.blocks.size(), 2);
        for (const QVector<float>& block : rig.blocks) {
            QCOMPARE(block.size(), expected.size());
            for (int i = 0; i < expected.size(); ++i) {
                // Bit for bit: -0.0 stays -0.0.
                QVERIFY2(std::memcmp(&block[i], &expected[i], sizeof(float)) == 0,
                         qPrintable(QString("sample %1: %2, expected %3")
                                        .arg(i)
                                        .arg(double(block[i]))
                                        .arg(double(expected[i]))));
            }
        }
    }

    void silentPacketsYieldZeroBlocks_data() {
        QTest::addColumn<Packet>("packet");
        const QByteArray loud = Bytes().f32(0.8f).f32(-0.8f).f32(0.8f).f32(-0.8f).data;
        // The bytes are loud on purpose: if the capture ignored the flag, the block would hold 0.8
        // instead of zeros.
        QTest::newRow("silent flag") << Packet{loud, 2, LoopbackPlatform::bufferFlagSilent};
        // No silent flag here, so the null pointer alone has to be taken as silence. The platform
        // hands out null although the packet has bytes.
        QTest::newRow("null data") << Packet{loud, 2, 0, true};
        // 480 frames are announced with no bytes behind them. The capture must size its block from
        // the frame count, 960 floats, and read no input.
        QTest::newRow("silent flag, longer than the data")
            << Packet{QByteArray(), 480, LoopbackPlatform::bufferFlagSilent, true};
    }

    void silentPacketsYieldZeroBlocks() {
        QFETCH(Packet, packet);
        Rig rig;
        QVERIFY(rig.capture->startSystemLoopback());
        // A loud packet first, so the reused buffer holds non-zero values.
        rig.platform->packets = {Packet{Bytes().f32(0.5f).f32(0.5f).data, 1}, packet};
        rig.tick();
        QCOMPARE(rig.blocks.size(), 2);
        // The second block is the one under test: full length, with nothing left of the 0.5 values
        // from the block before.
        QCOMPARE(rig.blocks[1], QVector<float>(2 * int(packet.frames), 0.0f));
    }

    void emptyPacketIsReleasedWithoutABlock() {
        Rig rig;
        QVERIFY(rig.capture->startSystemLoopback());
        rig.platform->packets = {Packet{QByteArray(), 0},
                                 Packet{Bytes().f32(0.5f).f32(0.5f).data, 1}};
        const int mark = rig.log->size();
        rig.tick();
        // The one block comes from the second packet, so an empty packet neither makes a block nor
        // ends the drain.
        QCOMPARE(rig.blocks.size(), 1);
        // The empty packet is still released, with 0 frames; otherwise it would stay at the front
        // of the queue. The last nextPacketSize reports 0 and ends the pass.
        QCOMPARE(rig.callsSince(mark),
                 (QStringList{"nextPacketSize", "buffer", "releaseBuffer(0)", "nextPacketSize",
                              "buffer", "releaseBuffer(1)", "nextPacketSize"}));
    }

    void validationRefusesMixFormats_data() {
        QTest::addColumn<MixFormat>("mix");
        QTest::addColumn<QString>("message");

        MixFormat badSub = ScriptedLoopbackPlatform::extensible(true, 2, 32, 32);
        // Just the first field of the GUID changes, so the refusal comes from the sub-format and
        // not from the sizes.
        badSub.subFormat.data1 = 2;
        QTest::newRow("extensible sub-format 2")
            << badSub << "Unsupported WASAPI extensible sub-format.";
        MixFormat badTail = ScriptedLoopbackPlatform::extensible(false, 2, 16, 16);
        // One byte at the end differs while the first field still says PCM, so this row fails if
        // only data1 is compared.
        badTail.subFormat.data4[7] = 0x72;
        QTest::newRow("extensible PCM with a foreign GUID tail")
            << badTail << "Unsupported WASAPI extensible sub-format.";
        QTest::newRow("format tag 2")
            << ScriptedLoopbackPlatform::format(2, 2, 16) << "Unsupported WASAPI format tag: 2";
        // The message prints the tag in decimal: 0x55 is 85.
        QTest::newRow("format tag 0x55")
            << ScriptedLoopbackPlatform::format(0x55, 2, 16) << "Unsupported WASAPI format tag: 85";
        // This row and the next three start from a valid format and zero one field, so each check
        // has to catch its case alone.
        MixFormat values = pcm(2, 16);
        values.channels = 0;
        QTest::newRow("no channels") << values << "Invalid WASAPI mix format values.";
        values = pcm(2, 16);
        values.samplesPerSecond = 0;
        QTest::newRow("no rate") << values << "Invalid WASAPI mix format values.";
        values = pcm(2, 16);
        values.blockAlign = 0;
        QTest::newRow("no block alignment") << values << "Invalid WASAPI mix format values.";
        values = ieee(2, 32);
        values.bitsPerSample = 0;
        QTest::newRow("no bits") << values << "Invalid WASAPI mix format values.";
        QTest::newRow("int 64-bit") << pcm(2, 64) << "Unsupported WASAPI sample size: 64 bit";
        // The block alignment agrees with 40 bits (5 bytes per sample, 10 per frame), so the
        // sample size is the only ground for refusal.
        QTest::newRow("int 40-bit") << pcm(2, 40) << "Unsupported WASAPI sample size: 40 bit";
        // 16 bits are accepted for integers but not for floats, so the size check depends on the
        // sample type.
        QTest::newRow("float 16-bit") << ieee(2, 16) << "Unsupported WASAPI sample size: 16 bit";
        QTest::newRow("float 24-bit extensible")
            << ScriptedLoopbackPlatform::extensible(true, 2, 24, 24)
            << "Unsupported WASAPI sample size: 24 bit";
        QTest::newRow("float 8-bit") << ieee(1, 8) << "Unsupported WASAPI sample size: 8 bit";
    }

    void validationRefusesMixFormats() {
        QFETCH(MixFormat, mix);
        QFETCH(QString, message);
        Rig rig(mix);
        QSignalSpy errors(rig.capture.get(), &AudioCapture::deviceError);
        // The expected warning has to be registered before the start. QtTest also fails the test
        // if the message never arrives.
        QTest::ignoreMessage(QtWarningMsg, qPrintable(message));
        QVERIFY(!rig.capture->startSystemLoopback());
        QCOMPARE(errors.size(), 1);
        QCOMPARE(errors.first().first().toString(), message);
        // A refused mix must not announce an output format, or receivers would prepare for a
        // stream that never comes.
        QVERIFY(!rig.order.contains("format"));
        QVERIFY(!rig.capture->isRunning());
        // Acquired up to the mix format, then released without a stream stop.
        QCOMPARE(*rig.log, startCalls.mid(0, 5) + releaseCalls.mid(2));
    }

    void validationAcceptsMixFormats_data() {
        QTest::addColumn<MixFormat>("mix");
        QTest::newRow("float 64-bit") << ieee(2, 64);
        QTest::newRow("float 32-bit extensible")
            << ScriptedLoopbackPlatform::extensible(true, 2, 32, 32);
        // The two bit counts differ here, and the format must still be accepted.
        QTest::newRow("int 24 in 32 extensible")
            << ScriptedLoopbackPlatform::extensible(false, 6, 32, 24);
        QTest::newRow("int 8-bit mono") << pcm(1, 8);
        // 20 bits are stored in 3 bytes, a block of 6 for two channels. Validation must go by
        // whole bytes and not demand a multiple of 8 bits.
        QTest::newRow("int 20 bits in 3 bytes") << pcm(2, 20);
    }

    void validationAcceptsMixFormats() {
        QFETCH(MixFormat, mix);
        Rig rig(mix);
        QVERIFY(rig.capture->startSystemLoopback());
        QVERIFY(rig.capture->isRunning());
    }

    void serverReportNamesTheService_data() {
        QTest::addColumn<QString>("report");
        QTest::addColumn<QString>("service");
        QTest::newRow("PulseAudio") << "pulseaudio" << "PulseAudio";
        // This report contains both names, so PipeWire has to be looked for first or be given
        // priority.
        QTest::newRow("PipeWire's server") << "PulseAudio (on PipeWire 1.0.5)" << "PipeWire";
        QTest::newRow("no report yet") << "" << "PulseAudio";
    }

    void serverReportNamesTheService() {
        QFETCH(QString, report);
        QFETCH(QString, service);
        QCOMPARE(pulseServiceName(report), service);
    }

    void progressIsLoggedOnlyWhenAsked() {
        {
            LoggedMessages logged;
            // Declared after logged, so the capture is gone before the old message handler
            // returns. Start and stop together must log nothing without the filter rule.
            Rig rig;
            QVERIFY(rig.capture->startSystemLoopback());
            rig.capture->stop();
            QCOMPARE(LoggedMessages::lines(), QStringList());
        }
        // The filter has to be on before the start, as the line in question is logged while
        // starting.
        CaptureProgressShown shown;
        LoggedMessages logged;
        Rig rig;
        QVERIFY(rig.capture->startSystemLoopback());
        QVERIFY2(!LoggedMessages::lines().filter("WASAPI loopback started").isEmpty(),
                 qPrintable(LoggedMessages::lines().join('\n')));
    }

    void startAnnouncesFormatAndReleasesInOrder() {
        CaptureProgressShown shown;
        // Six channels of 16 bits make a frame of 12 bytes, the block=12 in the message expected
        // below.
        Rig rig(pcm(6, 16));
        rig.platform->mix->samplesPerSecond = 44100;
        QSignalSpy formats(rig.capture.get(), &AudioCapture::formatChanged);
        QTest::ignoreMessage(QtInfoMsg, "WASAPI mix format: 44100 Hz, 6 ch, 16 bit, block=12, PCM");
        QTest::ignoreMessage(QtInfoMsg,
                             "WASAPI loopback started, format: 44100 Hz, 2 ch, 32 bit, Float, LE");
        QVERIFY(rig.capture->startSystemLoopback());
        QCOMPARE(*rig.log, startCalls);
        QCOMPARE(rig.platform->streamFlags, std::uint32_t(0x20000));
        QCOMPARE(rig.platform->bufferDuration, std::int64_t(1000000));
        // Addresses are compared, not contents: the stream must be initialised with the very
        // format the platform reported.
        QCOMPARE(rig.platform->initializedFormat, rig.platform->reportedFormat);

        QCOMPARE(formats.size(), 1);
        const auto fmt = formats.first().first().value<QAudioFormat>();
        // The announced format has to equal what the getter returns, so a receiver may use either
        // one.
        QCOMPARE(fmt, rig.capture->outputFormatStereoFloat());
        QCOMPARE(fmt.sampleRate(), 44100);
        QCOMPARE(fmt.channelCount(), 2);
        QCOMPARE(fmt.sampleSize(), 32);
        QCOMPARE(fmt.sampleType(), QAudioFormat::Float);
        QCOMPARE(fmt.byteOrder(), QAudioFormat::LittleEndian);
        QCOMPARE(fmt.codec(), QString("audio/pcm"));

        // Twelve zero bytes are exactly one frame of this mix.
        rig.platform->packets = {Packet{QByteArray(12, 0), 1}};
        rig.tick();
        // The format must come before the first block, since receivers need the sample rate to
        // interpret it.
        QCOMPARE(rig.order, (QStringList{"format", "block"}));

        const int mark = rig.log->size();
        rig.capture->stop();
        QVERIFY(!rig.capture->isRunning());
        QCOMPARE(rig.callsSince(mark), releaseCalls);
        // A second stop must add no calls; the handles have already been released.
        rig.capture->stop();
        QCOMPARE(rig.callsSince(mark), releaseCalls);
        rig.tick();
        QCOMPARE(rig.blocks.size(), 1);
    }

    void stepFailuresReleaseWhatWasAcquired_data() {
        QTest::addColumn<Failure>("failure");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("calls");
        const QStringList tail = releaseCalls.mid(2); // no stream stop before running
        // Builds the expected log: the first n start calls, with the failing one last, and then
        // the releases for what was acquired before it.
        auto upTo = [&](int n, QStringList released) { return startCalls.mid(0, n) + released; };

        // The failed initialisation must not be balanced by uninitialize, so the log ends after a
        // single call.
        QTest::newRow("initialise")
            << Failure{"initialize", 1, 0x80004005u} << "CoInitializeEx failed (HRESULT 0x80004005)"
            << QStringList{"initialize"};
        QTest::newRow("enumerator")
            << Failure{"createEnumerator", 1, 0x80040154u}
            << "CoCreateInstance(MMDeviceEnumerator) failed (HRESULT 0x80040154)"
            << upTo(2, {"uninitialize"});
        // Success with a null result has to count as a failure. The message then carries the
        // success code, 0x00000000.
        QTest::newRow("enumerator yields null")
            << Failure{"createEnumerator", 1, captureresult::ok}
            << "CoCreateInstance(MMDeviceEnumerator) failed (HRESULT 0x00000000)"
            << upTo(2, {"uninitialize"});
        QTest::newRow("endpoint") << Failure{"defaultRenderEndpoint", 1, 0x80070490u}
                                  << "GetDefaultAudioEndpoint(eRender) failed (HRESULT 0x80070490)"
                                  << upTo(3, {"releaseEnumerator", "uninitialize"});
        QTest::newRow("activate") << Failure{"activateAudioClient", 1, 0x88890004u}
                                  << "Activate(IAudioClient) failed (HRESULT 0x88890004)"
                                  << upTo(4,
                                          {"releaseEndpoint", "releaseEnumerator", "uninitialize"});
        // The call gave no format, so freeMixFormat must be missing from the releases. From the
        // next row on it is part of tail.
        QTest::newRow("mix format") << Failure{"mixFormat", 1, 0x8007000eu}
                                    << "IAudioClient::GetMixFormat failed (HRESULT 0x8007000e)"
                                    << upTo(5, {"releaseAudioClient", "releaseEndpoint",
                                                "releaseEnumerator", "uninitialize"});
        QTest::newRow("initialise stream")
            << Failure{"initializeStream", 1, 0x88890008u}
            << "IAudioClient::Initialize(loopback) failed (HRESULT 0x88890008)" << upTo(6, tail);
        // A null capture client must not be released, so the releases are the same as for a failed
        // stream initialisation.
        QTest::newRow("capture service yields null")
            << Failure{"captureService", 1, captureresult::ok}
            << "IAudioClient::GetService(IAudioCaptureClient) failed (HRESULT 0x00000000)"
            << upTo(7, tail);
        // All acquisitions succeeded here, so the capture client is released too. The stream never
        // ran, so there is still no stop.
        QTest::newRow("start") << Failure{"start", 1, 0x88890002u}
                               << "IAudioClient::Start failed (HRESULT 0x88890002)"
                               << upTo(8, QStringList{"releaseCaptureClient"} + tail);
    }

    void stepFailuresReleaseWhatWasAcquired() {
        QFETCH(Failure, failure);
        QFETCH(QString, message);
        QFETCH(QStringList, calls);
        Rig rig;
        rig.platform->failures = {failure};
        QSignalSpy errors(rig.capture.get(), &AudioCapture::deviceError);
        QTest::ignoreMessage(QtWarningMsg, qPrintable(message));
        QVERIFY(!rig.capture->startSystemLoopback());
        QCOMPARE(errors.size(), 1);
        QCOMPARE(errors.first().first().toString(), message);
        QCOMPARE(*rig.log, calls);
        QVERIFY(!rig.capture->isRunning());
        // Neither a format nor a block may be announced by a failed start.
        QVERIFY(rig.order.isEmpty());
        // A tick after the failed start must not reach the platform, whose handles have been given
        // back.
        rig.tick();
        QCOMPARE(*rig.log, calls);
    }

    void uninitialisesOnlyWhatItInitialised_data() {
        QTest::addColumn<CaptureResult>("initializeResult");
        QTest::addColumn<bool>("uninitialises");
        QTest::newRow("initialised here") << captureresult::ok << true;
        // This result also counts as a success and has to be paired with an uninitialize.
        QTest::newRow("already initialised, same model")
            << captureresult::alreadyInitialised << true;
        // The start still goes through, but this call initialised nothing, so releasing must not
        // uninitialize on behalf of whoever did.
        QTest::newRow("other threading model") << captureresult::changedMode << false;
    }

    void uninitialisesOnlyWhatItInitialised() {
        QFETCH(CaptureResult, initializeResult);
        QFETCH(bool, uninitialises);
        Rig rig;
        rig.platform->initializeResult = initializeResult;
        QVERIFY(rig.capture->startSystemLoopback());
        const int mark = rig.log->size();
        rig.capture->stop();
        QCOMPARE(rig.callsSince(mark).contains("uninitialize"), uninitialises);
        // A failure after the start releases the same way.
        rig.platform->failures = {Failure{"start", 2, captureresult::failed}};
        QTest::ignoreMessage(QtWarningMsg, "IAudioClient::Start failed (HRESULT 0x80004005)");
        const int mark2 = rig.log->size();
        // This is the second "start" call on the same platform, and the one that the scripted
        // occurrence 2 meets.
        QVERIFY(!rig.capture->startSystemLoopback());
        QCOMPARE(rig.callsSince(mark2).contains("uninitialize"), uninitialises);
    }

    void drainsAtMost64PacketsPerTick() {
        Rig rig(pcm(1, 16));
        QVERIFY(rig.capture->startSystemLoopback());
        // 65 packets are one more than a pass may take. The value i * 256 tells them apart and
        // stays within 16 bits: the last is 16384.
        for (int i = 0; i < 65; ++i)
            rig.platform->packets.append(Packet{Bytes().s16(i * 256).data, 1});
        // The pass ends after 64 packets, so the last block comes from i = 63: 16128 / 32768 =
        // 0.4921875.
        rig.tick();
        QCOMPARE(rig.blocks.size(), 64);
        QCOMPARE(rig.blocks.last().first(), 63 * 256 / 32768.0f);
        // The packet left over is kept, not dropped, and arrives with the next pass as 16384 /
        // 32768 = 0.5.
        rig.tick();
        QCOMPARE(rig.blocks.size(), 65);
        QCOMPARE(rig.blocks.last().first(), 64 * 256 / 32768.0f);
        // An empty queue is neither an error nor a reason to stop.
        rig.tick();
        QCOMPARE(rig.blocks.size(), 65);
        QVERIFY(rig.capture->isRunning());
    }

    // Woken by the platform's descriptor instead of the timer: every packet
    // still comes as one block, in order, also beyond the 64 of one pass.
    void readsWhenThePlatformsDescriptorIsReady() {
#ifdef Q_OS_UNIX
        int pipeEnds[2];
        QVERIFY(::pipe(pipeEnds) == 0);
        Rig rig(pcm(1, 16));
        rig.platform->readinessDescriptor = pipeEnds[0];
        QVERIFY(rig.capture->startSystemLoopback());
        for (int i = 0; i < 70; ++i)
            rig.platform->packets.append(Packet{Bytes().s16(i * 256).data, 1});
        // One byte is written for all 70 packets, so the six beyond the first pass have to arrive
        // without another write.
        QVERIFY(::write(pipeEnds[1], "x", 1) == 1);
        // Spins the event loop until the count matches or the time limit passes; no tick is called
        // by hand here.
        QTRY_COMPARE(rig.blocks.size(), 70);
        for (int i = 0; i < 70; ++i)
            QCOMPARE(rig.blocks.at(i).first(), i * 256 / 32768.0f);
        // Stop first, so the descriptor is not closed while the capture may still be watching it.
        rig.capture->stop();
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
#else
        QSKIP("pipes as wake-up descriptors are a Unix thing");
#endif
    }

    // The wake-up descriptor works on the event loop of whichever thread made
    // it: GLib's default context on the main thread, a thread's own GLib
    // context, and Qt's own loop where GLib is switched off. Disabled from
    // inside its own call, it is not called again.
    void descriptorNotifierWakesOnEveryEventLoop_data() {
        QTest::addColumn<bool>("ownThread");
        QTest::addColumn<bool>("withoutGlib");
        QTest::newRow("main thread") << false << false;
        QTest::newRow("own thread") << true << false;
        QTest::newRow("own thread, QT_NO_GLIB") << true << true;
    }
    void descriptorNotifierWakesOnEveryEventLoop() {
#ifdef Q_OS_UNIX
        QFETCH(bool, ownThread);
        QFETCH(bool, withoutGlib);
        int pipeEnds[2];
        QVERIFY(::pipe(pipeEnds) == 0);
        // A thread's event dispatcher is chosen as the thread starts.
        if (withoutGlib)
            qputenv("QT_NO_GLIB", "1");
        QThread thread;
        QObject owner;
        if (ownThread) {
            // The notifier is created as a child of owner, and a child must live in its parent's
            // thread. The owner therefore moves before the thread starts its work.
            owner.moveToThread(&thread);
            thread.start();
        }
        // Stops the thread when the test returns, also when a failed check returns early. It is
        // declared after thread and owner and so destroyed before them; destroying a running
        // QThread aborts the program.
        struct Joined {
            QThread& thread;
            ~Joined() {
                thread.quit();
                thread.wait();
            }
        } joined{thread};
        // Atomic because the callback may run in the other thread while the test reads the
        // counters here.
        QAtomicInt calls = 0;
        QAtomicInt wrongCall = 0;
        DescriptorReadNotifier* notifier = nullptr;
        // Runs work in the owner's thread and returns when it is done, so the work may refer to
        // local variables. A blocking call to one's own thread would deadlock, hence the direct
        // call on the main thread.
        const auto inOwnersThread = [&](const std::function<void()>& work) {
            QMetaObject::invokeMethod(&owner, work,
                                      ownThread ? Qt::BlockingQueuedConnection
                                                : Qt::DirectConnection);
        };
        inOwnersThread([&] {
            notifier = new DescriptorReadNotifier(
                pipeEnds[0],
                [&] {
                    char byte;
                    // Taking exactly one byte per call empties the pipe, so the next call has to
                    // be caused by the next write.
                    if (::read(pipeEnds[0], &byte, 1) != 1 ||
                        QThread::currentThread() != owner.thread())
                        wrongCall.storeRelease(1);
                    // fetchAndAddOrdered returns the old count, so the sum is 2 during the second
                    // call, which then disables the notifier from inside its own callback.
                    if (calls.fetchAndAddOrdered(1) + 1 == 2)
                        notifier->disable();
                },
                &owner);
        });
        // By now the thread has run the work above, so its dispatcher already exists. The variable
        // is removed so that threads started later are not affected.
        qunsetenv("QT_NO_GLIB");
        // Confirms that the row runs on the event loop it is meant for; otherwise two rows could
        // cover the same loop unnoticed.
        if (ownThread)
            QCOMPARE(QAbstractEventDispatcher::instance(&thread)->inherits("QEventDispatcherGlib"),
                     !withoutGlib);
        QVERIFY(::write(pipeEnds[1], "a", 1) == 1);
        // The first call has to be seen before the second byte is written, so that each byte
        // accounts for one call.
        QTRY_COMPARE(calls.loadAcquire(), 1);
        QVERIFY(::write(pipeEnds[1], "b", 1) == 1);
        QTRY_COMPARE(calls.loadAcquire(), 2);
        // This byte stays unread in the pipe, so the descriptor remains ready while the notifier
        // is disabled. The wait gives an unwanted third call time to show up.
        QVERIFY(::write(pipeEnds[1], "c", 1) == 1);
        QTest::qWait(100);
        QCOMPARE(calls.loadAcquire(), 2);
        QCOMPARE(wrongCall.loadAcquire(), 0);
        // Deleted in the thread that uses it, while that thread's loop still runs and before the
        // descriptors are closed.
        inOwnersThread([&] { delete notifier; });
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
#else
        QSKIP("pipes as wake-up descriptors are a Unix thing");
#endif
    }

    void tickFailureStopsAfterEmittedBlocks_data() {
        QTest::addColumn<Failure>("failure");
        QTest::addColumn<int>("blocks");
        QTest::addColumn<QString>("message");
        QTest::newRow("GetBuffer of the third packet")
            << Failure{"buffer", 3, 0x88890004u} << 2
            << "IAudioCaptureClient::GetBuffer failed (HRESULT 0x88890004)";
        // Two blocks, not one: a block is emitted before its packet is released, so the second one
        // is already out when its release fails.
        QTest::newRow("ReleaseBuffer of the second packet")
            << Failure{"releaseBuffer", 2, 0x88890004u} << 2
            << "IAudioCaptureClient::ReleaseBuffer failed (HRESULT 0x88890004)";
        QTest::newRow("first GetNextPacketSize")
            << Failure{"nextPacketSize", 1, 0x88890004u} << 0
            << "IAudioCaptureClient::GetNextPacketSize failed (HRESULT 0x88890004)";
        // The second size query comes after the first packet is done, so one block has been
        // emitted.
        QTest::newRow("GetNextPacketSize after a packet")
            << Failure{"nextPacketSize", 2, 0x88890004u} << 1
            << "IAudioCaptureClient::GetNextPacketSize failed (HRESULT 0x88890004)";
    }

    void tickFailureStopsAfterEmittedBlocks() {
        QFETCH(Failure, failure);
        QFETCH(int, blocks);
        QFETCH(QString, message);
        Rig rig;
        QVERIFY(rig.capture->startSystemLoopback());
        // Five packets are more than any row gets through before its failure, so the drain ends
        // because of the failure and not because the queue ran out.
        for (int i = 0; i < 5; ++i)
            rig.platform->packets.append(Packet{Bytes().f32(0.1f * i).f32(0).data, 1});
        rig.platform->failures = {failure};
        QSignalSpy errors(rig.capture.get(), &AudioCapture::deviceError);
        QTest::ignoreMessage(QtWarningMsg, qPrintable(message));
        const int mark = rig.log->size();
        rig.tick();
        QCOMPARE(rig.blocks.size(), blocks);
        QCOMPARE(errors.size(), 1);
        QCOMPARE(errors.first().first().toString(), message);
        QVERIFY(!rig.capture->isRunning());
        const QStringList calls = rig.callsSince(mark);
        // Whatever came before, the log has to end with the complete release, stream stop
        // included.
        QCOMPARE(calls.mid(calls.size() - releaseCalls.size()), releaseCalls);

        rig.tick();
        QCOMPARE(rig.blocks.size(), blocks);
        QCOMPARE(errors.size(), 1);
        // Capture resumes only through a new start.
        QVERIFY(rig.capture->startSystemLoopback());
        // The platform keeps its call counts over the restart, so the scripted occurrence has
        // passed and the remaining packets come through.
        rig.tick();
        QVERIFY(rig.blocks.size() > blocks);
    }

    void receiverMayStopInsideABlock() {
        Rig rig;
        QVERIFY(rig.capture->startSystemLoopback());
        rig.platform->packets = {Packet{QByteArray(8, 0), 1}, Packet{QByteArray(8, 0), 1}};
        // Connected after the handler in Rig. Direct connections run in the order they were made,
        // so the block is recorded before stop is called.
        QObject::connect(rig.capture.get(), &AudioCapture::audioFrame, rig.capture.get(),
                         &AudioCapture::stop);
        const int mark = rig.log->size();
        rig.tick();
        QCOMPARE(rig.blocks.size(), 1);
        // No releaseBuffer appears: the capture client is already released when the signal
        // returns, so the drain must not touch it again, nor fetch the second packet.
        QCOMPARE(rig.callsSince(mark), (QStringList{"nextPacketSize", "buffer"} + releaseCalls));
    }

    void startBeginsFromIdle() {
        Rig rig;
        QVERIFY(rig.capture->startSystemLoopback());
        const int mark = rig.log->size();
        QVERIFY(rig.capture->startSystemLoopback());
        // A start while running first releases everything from the old run and then goes through
        // the full sequence again.
        QCOMPARE(rig.callsSince(mark), releaseCalls + startCalls);
    }

    void destructorReleases() {
        Rig rig;
        QVERIFY(rig.capture->startSystemLoopback());
        const int mark = rig.log->size();
        // This destroys the platform too, so rig.platform must not be used afterwards. The calls
        // are read from the shared log.
        rig.capture.reset();
        QCOMPARE(rig.callsSince(mark), releaseCalls);
    }
};

ONDAVOX_TEST_MAIN(AudioCaptureTest)
#include "tst_audiocapture.moc"
