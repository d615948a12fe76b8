// Process CPU per visualization page, the program started as main starts it
// (its own high-DPI policy), at several display scale factors: the real main
// window covering 1920 x 1080 device pixels, the real player into the
// harness's null sink and the real loopback capture. For each page, CPU time
// (getrusage, all threads) over a measured stretch while a track plays, and
// again with nothing playing, as a % of one core; the Album tab is the
// baseline. Each scale factor runs in a process of its own, since the factor
// is fixed when the application object is made. Run inside the harness:
//   bash -c 'source scripts/common.sh; source scripts/harness.sh; harness_start;
//            QT_QPA_PLATFORM=xcb build/bench/scope/bench_panelcpu [seconds]'

#include "bench/benchstartup.h"
#include "tests/support/chordtrack.h"
#include "scope/musicscopeview.h"
#include "tests/player/playertestaccess.h"

#include <cmath>
#include <cstdio>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QOpenGLWidget>
#include <QProcess>
#include <QScreen>
#include <QScrollArea>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>
#include <sys/resource.h>

namespace {

const char* const pageNames[] = {"Oscilloscope",       "Spectrum + Waterfall", "Spectrum only",
                                 "Waterfall only",     "Lissajous (X/Y)",      "Loudness histogram",
                                 "Recurrence graph 3D"};

double cpuSeconds() {
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    return r.ru_utime.tv_sec + r.ru_stime.tv_sec + (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

// Runs the event loop for the given time and returns the CPU used as a % of
// one core.
double measure(double seconds) {
    // One timer ends the stretch: polling for its end would add wake-ups of
    // its own to what an idle page costs.
    QElapsedTimer wall;
    QEventLoop loop;
    QTimer::singleShot(int(seconds * 1000), &loop, &QEventLoop::quit);
    const double cpuStart = cpuSeconds();
    wall.start();
    loop.exec();
    return 100.0 * (cpuSeconds() - cpuStart) / (wall.elapsed() / 1000.0);
}

// One scale factor: prints "ratio <dpr> <size>" and then one line per page,
// "<index> <playing %> <idle %>" (index -1: the Album tab). With onlyPage
// >= 0 only that page is measured, playing (for a profiler).
int measureOneScale(int argc, char** argv, double seconds, int onlyPage) {
    // Keep the user's settings and queue session out of it.
    BenchStartup startup(argc, argv);

    const QString track = startup.homePath() + "/music.wav";
    if (!makeChordTrack(track, 48000, 60))
        return 1;

    MainWindow window;
    PlayerTestAccess player(window);
    auto* view =
        static_cast<MusicScopeView*>(window.findChild<QWidget*>(QStringLiteral("scopeContent")));
    auto* scroll = window.findChild<QScrollArea*>(QStringLiteral("audioScroll"));
    QTabWidget* tabs = nullptr;
    for (QTabWidget* candidate : window.findChildren<QTabWidget*>()) {
        if (candidate->indexOf(scroll) >= 0)
            tabs = candidate;
    }
    if (!view || !tabs) {
        std::fprintf(stderr, "panel not found\n");
        return 1;
    }
    // The window covers 1920 x 1080 device pixels whatever the ratio, as a
    // maximized window on such a display does.
    const double ratio = QGuiApplication::primaryScreen()->devicePixelRatio();
    window.setGeometry(0, 0, int(std::lround(1920 / ratio)), int(std::lround(1080 / ratio)));
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    std::printf("ratio %.4f %dx%d\n", window.devicePixelRatioF(), window.width(), window.height());

    if (onlyPage >= 0) {
        player.appendToQueue({track});
        player.playTrack(track);
        tabs->setCurrentWidget(scroll);
        view->setCurrentView(onlyPage);
        // The recurrence graph first fills its 5 s window.
        QTest::qWait(onlyPage == 6 ? 7000 : 2000);
        int frames = 0;
        for (QOpenGLWidget* gl : view->findChildren<QOpenGLWidget*>())
            QObject::connect(gl, &QOpenGLWidget::frameSwapped, [&] { ++frames; });
        std::printf("%d %.2f 0\n", onlyPage, measure(seconds));
        std::printf("view frames composed %.1f/s\n", frames / seconds);
        return 0;
    }
    double playing[8] = {}, idle[8] = {};
    const auto measurePages = [&](double* out) {
        tabs->setCurrentIndex(0);
        QTest::qWait(1000);
        out[0] = measure(seconds);
        tabs->setCurrentWidget(scroll);
        for (int i = 0; i < view->viewCount(); ++i) {
            view->setCurrentView(i);
            // Warm up; the recurrence graph first fills its 5 s window.
            QTest::qWait(i == 6 && out == playing ? 6000 : 1500);
            out[i + 1] = measure(seconds);
        }
    };
    player.appendToQueue({track});
    player.playTrack(track);
    if (!QTest::qWaitFor([&] { return player.player() != nullptr; }, 10000))
        return 1;
    QTest::qWait(2000);
    measurePages(playing);
    player.stopPlayback(true);
    QTest::qWait(1000);
    measurePages(idle);
    for (int i = 0; i <= view->viewCount(); ++i)
        std::printf("%d %.2f %.2f\n", i - 1, playing[i], idle[i]);
    return 0;
}

struct Scale {
    const char* label;
    const char* factor; // QT_SCALE_FACTOR; null: the display's own ratio
};

} // namespace

int main(int argc, char** argv) {
    if (argc > 2 && QByteArray(argv[1]) == "--one-scale")
        return measureOneScale(argc, argv, QString(argv[2]).toDouble(),
                               argc > 3 ? QString(argv[3]).toInt() : -1);
    const QString seconds = argc > 1 ? QString(argv[1]) : QStringLiteral("5");
    const Scale scales[] = {{"1.0", "1"}, {"1.25", "1.25"}, {"1.5", "1.5"}, {"display", nullptr}};
    QVector<QVector<QStringList>> rows(8); // [page][scale] = {playing, idle}
    QStringList headings;
    for (const Scale& scale : scales) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (scale.factor) {
            // The display's density is left out so that the factor is the ratio.
            env.insert(QStringLiteral("QT_ENABLE_HIGHDPI_SCALING"), QStringLiteral("0"));
            env.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::fromLatin1(scale.factor));
        } else {
            env.remove(QStringLiteral("QT_ENABLE_HIGHDPI_SCALING"));
            env.remove(QStringLiteral("QT_SCALE_FACTOR"));
        }
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QString::fromLocal8Bit(argv[0]), {QStringLiteral("--one-scale"), seconds});
        if (!child.waitForFinished(-1) || child.exitCode() != 0) {
            std::fprintf(stderr, "scale %s failed\n", scale.label);
            return 1;
        }
        const QStringList lines = QString::fromLocal8Bit(child.readAllStandardOutput())
                                      .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (const QString& line : lines) {
            const QStringList fields = line.split(QLatin1Char(' '));
            if (fields.value(0) == QLatin1String("ratio")) {
                headings << QStringLiteral("%1 (%2, %3)")
                                .arg(QLatin1String(scale.label), fields.value(1), fields.value(2));
                continue;
            }
            const int page = fields.value(0).toInt() + 1;
            if (fields.size() == 3 && page >= 0 && page < rows.size())
                rows[page].push_back({fields[1], fields[2]});
        }
        std::fprintf(stderr, "scale %s done\n", scale.label);
    }
    std::printf("CPU %% of one core (process, all threads), %s s per page; "
                "playing / nothing playing\n",
                qPrintable(seconds));
    std::printf("%-24s", "Page");
    for (const QString& heading : headings)
        std::printf(" | %-26s", qPrintable(heading));
    std::printf("\n");
    for (int page = 0; page < rows.size(); ++page) {
        std::printf("%-24s", page == 0 ? "Album tab (no capture)" : pageNames[page - 1]);
        for (const QStringList& cell : rows[page])
            std::printf(" | %8s %% / %6s %%      ", qPrintable(cell[0]), qPrintable(cell[1]));
        std::printf("\n");
    }
    return 0;
}
