// Feeds generated audio (sine sweep, noise, a stereo pair) to the level
// meter, the oscilloscope and the spectrum analyzer, and saves what they
// draw as PNG files, or with --live shows them fed in real time.
//
//   scope_demo [output-folder]     writes the PNGs (default: current folder)
//   scope_demo --live [sweep|noise|pair]

#include "tests/support/testsignals.h"
#include "scope/oscilloscope.h"
#include "scope/spectrumanalyzer.h"
#include "scope/stereolevelmeter.h"

#include <cstdio>
#include <QApplication>
#include <QAudioFormat>
#include <QDir>
#include <QMouseEvent>
#include <QTimer>
#include <QVBoxLayout>

using ondavox::test::TestSignal;

namespace {

// Drives three audio widgets with generated sound, either to save pictures or to watch them live.
// writeImages pushes audio through feed as fast as the widgets take it, sets each widget up before
// feeding, and lets save render the result without an event loop. runLive puts the widgets in one
// window and lets timers deliver the blocks at the pace of real audio. main chooses between the
// two by the first argument.
constexpr int rate = 48000;

QAudioFormat stereoFormat() {
    QAudioFormat format;
    format.setSampleRate(rate);
    format.setChannelCount(2);
    return format;
}

// Calls sink synchronously with blocks of 480 frames, 10 ms each, which is why seconds are
// multiplied by 100. One buffer is refilled for each block, so a sink must not hold on to the
// reference it is given.
template <typename Feed> void feed(TestSignal::Kind kind, double seconds, Feed&& sink) {
    TestSignal signal(kind, rate);
    QVector<float> block;
    for (int i = 0; i < int(seconds * 100); ++i) {
        signal.next(block, 480);
        sink(block, 480);
    }
}

// render draws straight into the image, so the widget need not be visible. The image has the
// widget's size, so resize has to come first.
void save(QWidget& widget, const QString& path) {
    QImage image(widget.size(), QImage::Format_RGB32);
    widget.render(&image);
    image.save(path);
    std::printf("%s\n", qPrintable(path));
}

int writeImages(const QString& folder) {
    QDir().mkpath(folder);
    {
        StereoLevelMeter meter;
        meter.resize(600, 82);
        feed(TestSignal::StereoPair, 0.1,
             [&](const QVector<float>& b, int n) { meter.addBlock(b, n); });
        // Moves the meter on by one display step of 33 ms so that the fed blocks count before the
        // first picture.
        meter.advance(0.033);
        save(meter, folder + "/meter_pair.png");
        meter.advance(0.4); // silence: the bars fall, the hold markers stay
        save(meter, folder + "/meter_falling.png");
    }
    // The numbers go unchanged to the oscilloscope's setters. Trace 0 is the envelope, 1 the line
    // and 2 both, and ms is the width of the time window.
    struct ScopeCase {
        const char* name;
        TestSignal::Kind kind;
        int channel;
        int trace;
        double ms;
        double gain;
    };
    for (const ScopeCase& c :
         {ScopeCase{"scope_pair_stereo_envelope", TestSignal::StereoPair, 0, 0, 10, 1},
          ScopeCase{"scope_pair_stereo_line", TestSignal::StereoPair, 0, 1, 10, 1},
          ScopeCase{"scope_noise_500ms", TestSignal::Noise, 0, 0, 500, 1},
          ScopeCase{"scope_noise_500ms_line", TestSignal::Noise, 0, 1, 500, 1},
          ScopeCase{"scope_pair_side_both_gain3", TestSignal::StereoPair, 4, 2, 20, 3}}) {
        Oscilloscope scope;
        scope.resize(1000, 400);
        scope.show();
        scope.setFormat(stereoFormat());
        scope.setChannelMode(c.channel);
        scope.setTraceMode(c.trace);
        scope.setWindowMs(c.ms);
        scope.setGain(c.gain);
        // One second of audio more than fills the longest window in the table, 500 ms.
        feed(c.kind, 1.0, [&](const QVector<float>& b, int n) { scope.feedAudio(b, n); });
        // With no event loop no timer can fire, so the refresh is invoked by hand after feeding
        // and before the picture is taken.
        QMetaObject::invokeMethod(&scope, "onRefresh");
        save(scope, folder + "/" + c.name + ".png");
    }
    // In mode, 0 shows spectrum and waterfall, 1 the spectrum alone and 2 the waterfall alone.
    struct SpectrumCase {
        const char* name;
        TestSignal::Kind kind;
        int fft;
        bool log;
        int palette;
        int mode;
    };
    for (const SpectrumCase& c :
         {SpectrumCase{"spectrum_sweep_viridis", TestSignal::Sweep, 4096, true, 0, 0},
          SpectrumCase{"spectrum_pair_fire_linear", TestSignal::StereoPair, 16384, false, 1, 0},
          SpectrumCase{"spectrum_noise_only", TestSignal::Noise, 1024, true, 2, 1},
          SpectrumCase{"waterfall_sweep_gray", TestSignal::Sweep, 2048, true, 2, 2}}) {
        SpectrumAnalyzer spectrum;
        spectrum.resize(1000, 600);
        spectrum.setFormat(stereoFormat());
        spectrum.setFftSize(c.fft);
        spectrum.setLogScale(c.log);
        spectrum.setPalette(c.palette);
        spectrum.setDisplayMode(c.mode);
        feed(c.kind, 10.0, [&](const QVector<float>& b, int n) { spectrum.feedAudio(b, n); });
        // Stands in for a mouse resting inside the 1000 x 600 view. sendEvent delivers it before
        // returning and takes no ownership, so an event on the stack will do, and the widget has
        // handled it by the time save renders.
        QMouseEvent hover(QEvent::MouseMove, QPointF(600, 120), Qt::NoButton, Qt::NoButton,
                          Qt::NoModifier);
        QApplication::sendEvent(&spectrum, &hover);
        save(spectrum, folder + "/" + c.name + ".png");
    }
    return 0;
}

int runLive(const QString& kindName) {
    // An empty or unknown name falls through to the sweep.
    const TestSignal::Kind kind = kindName == "noise"  ? TestSignal::Noise
                                  : kindName == "pair" ? TestSignal::StereoPair
                                                       : TestSignal::Sweep;
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    // The layout makes these widgets children of window, which deletes them when it goes out of
    // scope, so they are not deleted here.
    auto* scope = new Oscilloscope;
    auto* spectrum = new SpectrumAnalyzer;
    auto* meter = new StereoLevelMeter;
    scope->setMinimumHeight(120);
    meter->setMinimumHeight(78);
    // The fixed height keeps the meter from growing; spare height is shared 1 to 2 between scope
    // and spectrum.
    meter->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    layout->addWidget(scope, 1);
    layout->addWidget(spectrum, 2);
    layout->addWidget(meter);
    window.resize(1100, 900);
    window.show();
    scope->setFormat(stereoFormat());
    spectrum->setFormat(stereoFormat());
    auto* signal = new TestSignal(kind, rate);
    QVector<float> block;
    QTimer capture, tick;
    // Captures by reference, which holds because the locals outlive exec() below.
    QObject::connect(&capture, &QTimer::timeout, [&] {
        signal->next(block, 480);
        scope->feedAudio(block, 480);
        spectrum->feedAudio(block, 480);
        meter->addBlock(block, 480);
    });
    QObject::connect(&tick, &QTimer::timeout, [&] { meter->tick(); });
    // 480 frames every 10 ms make 48000 a second, the signal's own rate. The meter is also ticked
    // about 30 times a second.
    capture.start(10);
    tick.start(33);
    const int result = QApplication::exec();
    delete signal;
    return result;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // The program name is dropped, so "--live noise" leaves "noise" at index 1. The flag counts
    // only in first place; otherwise the first argument is taken as the folder.
    const QStringList args = app.arguments().mid(1);
    if (!args.isEmpty() && args.first() == "--live")
        return runLive(args.value(1));
    return writeImages(args.value(0, "."));
}
