// Feeds generated stereo audio to the vectorscope and the loudness view.
// Without arguments both widgets are shown and fed live in 10 ms blocks;
// "--png <folder>" feeds a few seconds without an event loop and writes one
// picture of each view per setting, for looking at them on a headless display.

#include "scope/lissajousview.h"
#include "scope/loudnesshistogramview.h"
#include "tests/support/testsignals.h"

#include <cmath>
#include <QApplication>
#include <QDir>
#include <QTimer>

namespace {

constexpr int rate = 48000;

// Music-like material whose level swells, so the loudness histogram spreads.
using DemoSignal = ondavox::test::SwellingChordSignal;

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
        DemoSignal signal(rate);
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
    DemoSignal signal(rate);
    QTimer capture;
    QObject::connect(&capture, &QTimer::timeout, [&] {
        const QVector<float> block = signal.next(rate / 100);
        scope.feedAudio(block, rate / 100);
        loudness.feedAudio(block, rate / 100);
    });
    capture.start(10);
    return QApplication::exec();
}
