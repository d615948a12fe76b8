// Time from the close request to the end of the process, as the user waits
// for it: the program is started as a child process (this executable with
// --child, set up as the program's own main), plays a track with the
// recurrence graph page shown (player, loopback capture and OpenGL context
// all alive), and after a few seconds asks its window to close. The child
// writes monotonic clock stamps of the stages of its exit; the parent adds
// the moment it saw the child end. Median of several runs, in milliseconds.
//   bench_exit [runs]     (needs the X display and audio server of the harness)
// With ONDAVOX_BENCH_FULL_TEARDOWN set the child returns from main through
// every destructor, as the program did before it ended at once after closing.

#include "app/startup/applicationstartup.h"
#include "app/startup/processend.h"
#include "bench/benchstartup.h"
#include "tests/player/playertestaccess.h"
#include "tests/support/testsignals.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <QApplication>
#include <QDataStream>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

namespace {

constexpr int PlayMs = 3000;
constexpr int RecurrencePage = 6;

qint64 monotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

void stamp(const char* stage) {
    std::printf("%s %lld\n", stage, static_cast<long long>(monotonicNs()));
    std::fflush(stdout);
}

// Ten seconds of a stereo tone, 16-bit PCM at 48 kHz.
bool writeTone(const QString& path) {
    constexpr int rate = 48000;
    constexpr int frames = rate * 10;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QDataStream out(&file);
    out.setByteOrder(QDataStream::LittleEndian);
    const quint32 dataBytes = frames * 4;
    out.writeRawData("RIFF", 4);
    out << quint32(36 + dataBytes);
    out.writeRawData("WAVEfmt ", 8);
    out << quint32(16) << quint16(1) << quint16(2) << quint32(rate) << quint32(rate * 4)
        << quint16(4) << quint16(16);
    out.writeRawData("data", 4);
    out << dataBytes;
    for (const qint16 sample : ondavox::test::stereoTonePcm16(rate, frames, 440.0, 660.0, 9000))
        out << sample;
    return out.status() == QDataStream::Ok;
}

// The program's start-up, then a track and the 3-D page, then the close.
int runChild(int argc, char** argv, const QString& track) {
    // The program's start-up, in the home the parent made (its settings
    // open the recurrence page).
    ApplicationStartup::prepareProcess();
    int exitCode = 0;
    {
        QApplication app(argc, argv);
        ApplicationStartup::configureApplication();
        {
            MainWindow window;
            window.show();
            PlayerTestAccess access(window);
            access.appendToQueue({track});
            access.playTrack(track);
            QTimer::singleShot(PlayMs, &window, [&window] {
                stamp("close");
                window.close();
                stamp("closed");
            });
            exitCode = QApplication::exec();
            stamp("loopEnded");
            // As the program does; ONDAVOX_BENCH_FULL_TEARDOWN measures the
            // teardown it skips.
            if (!qEnvironmentVariableIsSet("ONDAVOX_BENCH_FULL_TEARDOWN"))
                endProcessAfterClose(exitCode);
        }
        stamp("windowDestroyed");
    }
    stamp("applicationDestroyed");
    return exitCode;
}

double median(QVector<double> values) {
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && QByteArray(argv[1]) == "--child")
        return runChild(argc, argv, QString::fromLocal8Bit(argv[2]));

    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? qMax(1, QByteArray(argv[1]).toInt()) : 5;
    QTemporaryDir home;
    const QString track = home.filePath(QStringLiteral("Music/tone.wav"));
    if (!home.isValid() || !QDir().mkpath(home.filePath(QStringLiteral("Music"))) ||
        !writeTone(track)) {
        std::fprintf(stderr, "cannot prepare the temporary home\n");
        return 1;
    }
    const QProcessEnvironment env = BenchStartup::isolatedEnvironment(home.path());
    {
        QSettings settings(home.filePath(QStringLiteral(".config/Studio Arvenna/Ondavox.conf")),
                           QSettings::IniFormat);
        settings.setValue(QStringLiteral("visualization/tab"), 1);
        settings.setValue(QStringLiteral("visualization/audioMode"), RecurrencePage);
    }

    const QStringList stages{"closed", "loopEnded", "windowDestroyed", "applicationDestroyed",
                             "processEnded"};
    QMap<QString, QVector<double>> sinceClose;
    for (int run = 0; run < runs; ++run) {
        QProcess child;
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), track});
        if (!child.waitForFinished(60000) || child.exitCode() != 0) {
            std::fprintf(stderr, "the child did not end normally\n%s\n",
                         child.readAllStandardError().constData());
            return 1;
        }
        const qint64 ended = monotonicNs();
        QMap<QString, qint64> stamps;
        for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
            const QList<QByteArray> parts = line.split(' ');
            if (parts.size() == 2)
                stamps.insert(QString::fromLatin1(parts[0]), parts[1].toLongLong());
        }
        stamps.insert(QStringLiteral("processEnded"), ended);
        if (!stamps.contains(QStringLiteral("close"))) {
            std::fprintf(stderr, "the child wrote no close stamp\n");
            return 1;
        }
        for (const QString& stage : stages) {
            if (stamps.contains(stage)) // the stages the process skips leave no stamp
                sinceClose[stage] << (stamps.value(stage) - stamps.value(QStringLiteral("close"))) /
                                         1e6;
        }
    }
    std::printf("close request -> stage, median of %d runs (ms)\n", runs);
    for (const QString& stage : stages) {
        if (sinceClose.contains(stage))
            std::printf("  %-22s %8.1f\n", qPrintable(stage), median(sinceClose.value(stage)));
    }
    return 0;
}
