// Feeds generated stereo audio to the vectorscope and the loudness view.
// Without arguments both widgets are shown and fed live in 10 ms blocks;
// "--png <folder>" feeds a few seconds without an event loop and writes one
// picture of each view per setting, for looking at them on a headless display.

#include "scope/lissajousview.h"
#include "scope/loudnesshistogramview.h"
#include "tests/scope/testsignals.h"

#include <cmath>
#include <QApplication>
#include <QDir>
#include <QTimer>

namespace {

constexpr int rate = 48000;

// Music-like material: a slowly drifting two-tone chord with a little noise,
// its level swelling over a few seconds so the loudness histogram spreads.
class DemoSignal {
public:
    QVector<float> next(int frames) {
        QVector<float> out(2 * frames);
        for (int i = 0; i < frames; ++i, ++frame) {
            const double t = double(frame) / rate;
            const double level = 0.35 + 0.3 * std::sin(2 * M_PI * t / 7.0);
            const double l = std::sin(2 * M_PI * 220.0 * t) + 0.4 * std::sin(2 * M_PI * 660.5 * t);
            const double r =
                std::sin(2 * M_PI * 330.3 * t + 0.7) + 0.3 * std::sin(2 * M_PI * 110.0 * t);
            noise = 0.97 * noise + 0.03 * (double(std::rand()) / RAND_MAX - 0.5);
            out[2 * i] = float(level * (0.6 * l + noise));
            out[2 * i + 1] = float(level * (0.6 * r - noise));
        }
        return out;
    }

private:
    qint64 frame = 0;
    double noise = 0.0;
};

void feedSeconds(LissajousView& scope, LoudnessHistogramView& loudness, DemoSignal& signal,
                 double seconds) {
    const int blocks = int(seconds * 100);
    for (int b = 0; b < blocks; ++b) {
        const QVector<float> block = signal.next(rate / 100);
        scope.feedAudio(block, rate / 100);
        loudness.feedAudio(block, rate / 100);
        if (b % 3 == 0)
            scope.onRefresh();
    }
}

int writePictures(const QString& folder) {
    QDir().mkpath(folder);
    struct Look {
        const char* name;
        int colorMode;
        bool glow;
        double persistence;
        int xSource, ySource;
    };
    const Look looks[] = {{"cyan_glow", 0, true, 0.85, 1, 0},
                          {"time", 1, false, 0.85, 1, 0},
                          {"velocity_glow", 2, true, 0.6, 1, 0},
                          {"rainbow_midside", 3, false, 0.0, 2, 3}};
    for (const Look& look : looks) {
        LissajousView scope;
        LoudnessHistogramView loudness;
        scope.resize(700, 500);
        loudness.resize(700, 360);
        scope.setActive(true);
        scope.setColorMode(look.colorMode);
        scope.setGlow(look.glow);
        scope.setPersistence(look.persistence);
        scope.setXSource(look.xSource);
        scope.setYSource(look.ySource);
        scope.setGainX(2.0);
        scope.setGainY(2.0);
        DemoSignal signal;
        feedSeconds(scope, loudness, signal, 8.75);
        scope.grab().save(folder + "/lissajous_" + look.name + ".png");
        if (look.colorMode == 0)
            loudness.grab().save(folder + "/loudness.png");
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int png = args.indexOf("--png");
    if (png > 0 && png + 1 < args.size())
        return writePictures(args.at(png + 1));

    LissajousView scope;
    LoudnessHistogramView loudness;
    scope.setWindowTitle("Lissajous demo");
    loudness.setWindowTitle("Loudness demo");
    scope.setGlow(true);
    scope.setGainX(2.0);
    scope.setGainY(2.0);
    scope.show();
    loudness.show();
    scope.setActive(true);
    DemoSignal signal;
    QTimer capture;
    QObject::connect(&capture, &QTimer::timeout, [&] {
        const QVector<float> block = signal.next(rate / 100);
        scope.feedAudio(block, rate / 100);
        loudness.feedAudio(block, rate / 100);
    });
    capture.start(10);
    return QApplication::exec();
}
