// Cost of the scope views: spectrum analysis per second of 48 kHz audio next
// to the same transforms done by FFTW, paint time of each widget at
// 1920 x 1080, and the share of one core each view needs for its analysis
// plus 30 paints per second.
//
// Run offscreen: QT_QPA_PLATFORM=offscreen build/bench/scope/bench_scopeviews [part]
// where part is one of fft, meter, scope, spectrum (default: all).

#include "tests/support/testsignals.h"
#include "scope/oscilloscope.h"
#include "scope/analysis/radix2fft.h"
#include "scope/analysis/spectrumanalysis.h"
#include "scope/spectrumanalyzer.h"
#include "scope/stereolevelmeter.h"

#include <cstdio>
#include <fftw3.h>
#include <functional>
#include <QApplication>
#include <QAudioFormat>
#include <QElapsedTimer>
#include <QImage>

using ondavox::test::TestSignal;

namespace {

// Turns the cost of each audio widget into two numbers, seconds of intake per second of audio and
// seconds per paint, which printLoad combines into a share of a core. Each time comes from
// timePerCall; the helpers differ in the work they hand it. main picks the parts from the command
// line and builds a fresh widget for each load row, so no row inherits another's state. Apart from
// the bare graticule, a widget is fed before its paint is timed, so that it has something to draw.
// No event loop runs here, so a refresh that a timer would fire has to be invoked by hand.
constexpr int rate = 48000;
constexpr int blockFrames = 480; // one 10 ms capture packet

// Seconds per call of work, repeated until at least minSeconds have passed.
double timePerCall(const std::function<void()>& work, double minSeconds = 0.5) {
    work(); // warm up
    QElapsedTimer clock;
    clock.start();
    long long calls = 0;
    // The work runs before the time is checked, so calls is at least 1 and the division below
    // holds even if a single call outlasts minSeconds. With 0.5 s and work of 20 ms the loop ends
    // after about 25 calls.
    do {
        work();
        ++calls;
    } while (clock.nsecsElapsed() < minSeconds * 1e9);
    return clock.nsecsElapsed() / 1e9 / calls;
}

// Times are held in seconds; main scales them to ms or us as it prints.
struct AnalysisFigures {
    double oursPerAudioSecond;       // whole analysis: ring, window, FFT, dB, waterfall row
    double transformsPerAudioSecond; // spectra computed per second of audio
    double oursTransform;            // one radix-2 transform
    double fftwComplexTransform;     // the same complex transform by FFTW
    double fftwRealTransform;        // the real-input transform FFTW would use
};

AnalysisFigures measureAnalysis(int n) {
    AnalysisFigures f{};
    SpectrumAnalysis analysis;
    analysis.setFftSize(n);
    TestSignal signal(TestSignal::Noise, rate);
    QVector<QVector<float>> blocks(100); // one second of audio
    for (QVector<float>& b : blocks)
        signal.next(b, blockFrames);
    // One call feeds 100 blocks of 480 frames, 48000 in total, so seconds per call already are
    // seconds per second of audio. The blocks are made beforehand to keep the generator out of the
    // time.
    f.oursPerAudioSecond = timePerCall([&] {
        for (const QVector<float>& b : blocks)
            analysis.feed(b, blockFrames);
    });
    // The hop is read after setFftSize has been applied. The cast keeps the fraction: a hop of
    // 1024 frames, say, would give 46.875 rather than 46.
    f.transformsPerAudioSecond = double(rate) / analysis.hop();

    QVector<Radix2Fft::Complex> in(n), out(n);
    for (int i = 0; i < n; ++i)
        in[i] = Radix2Fft::Complex(std::sin(i * 0.37), 0.0);
    Radix2Fft fft(n);
    f.oursTransform = timePerCall([&] { fft.transform(in.constData(), out.data()); }, 0.3);

    fftw_complex* cin = fftw_alloc_complex(n);
    fftw_complex* cout = fftw_alloc_complex(n);
    // FFTW_MEASURE runs trial transforms and overwrites both arrays while planning, so the input
    // has to be filled after the plan is made, never before.
    fftw_plan complexPlan = fftw_plan_dft_1d(n, cin, cout, FFTW_FORWARD, FFTW_MEASURE);
    for (int i = 0; i < n; ++i) {
        cin[i][0] = std::sin(i * 0.37);
        cin[i][1] = 0;
    }
    f.fftwComplexTransform = timePerCall([&] { fftw_execute(complexPlan); }, 0.3);
    double* rin = fftw_alloc_real(n);
    // Reusing cout is fine: the complex transform has been timed by now, and a real-input
    // transform writes just n / 2 + 1 values. The planner scribbles over rin too, hence the fill
    // below it.
    fftw_plan realPlan = fftw_plan_dft_r2c_1d(n, rin, cout, FFTW_MEASURE);
    for (int i = 0; i < n; ++i)
        rin[i] = std::sin(i * 0.37);
    f.fftwRealTransform = timePerCall([&] { fftw_execute(realPlan); }, 0.3);
    fftw_destroy_plan(complexPlan);
    fftw_destroy_plan(realPlan);
    fftw_free(cin);
    fftw_free(cout);
    fftw_free(rin);
    return f;
}

// Nothing is fed between the calls, so this times repeated paints of one unchanged state, drawn
// whole at the widget's own size.
double paintTime(QWidget& widget) {
    QImage image(widget.size(), QImage::Format_RGB32);
    return timePerCall([&] { widget.render(&image); }, 1.0);
}

void feedSeconds(const std::function<void(const QVector<float>&, int)>& feed, TestSignal::Kind kind,
                 double seconds) {
    TestSignal signal(kind, rate);
    QVector<float> block;
    // A partial block at the end is dropped. 0.1 s gives 10 blocks and 8 s gives 800.
    for (int i = 0; i < int(seconds * rate / blockFrames); ++i) {
        signal.next(block, blockFrames);
        feed(block, blockFrames);
    }
}

// Seconds of work per second of audio to take blocks into a view.
double intakePerAudioSecond(const std::function<void(const QVector<float>&, int)>& feed) {
    // The same second of noise is replayed on each call. It goes into the real view, so whatever
    // is painted afterwards has this noise in its history.
    TestSignal signal(TestSignal::Noise, rate);
    QVector<QVector<float>> blocks(100);
    for (QVector<float>& b : blocks)
        signal.next(b, blockFrames);
    return timePerCall([&] {
        for (const QVector<float>& b : blocks)
            feed(b, blockFrames);
    });
}

void printLoad(const char* view, double analysis, double paint) {
    // Both arguments are in seconds, so the sum is a fraction of one core: 0.010 of analysis and
    // paints of 0.002 give 0.010 + 0.060 = 0.07, printed as 7.0 %. The verdict uses the unrounded
    // value, so 0.0996 prints as 10.0 % and still counts as below.
    const double load = analysis + 30 * paint;
    std::printf("  %-34s analysis %7.3f ms/s + 30 x %6.3f ms paint = %5.1f %% of one core %s\n",
                view, analysis * 1e3, paint * 1e3, load * 100,
                load < 0.10 ? "(< 10 %)" : "(OVER 10 %)");
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // value(1) yields an empty string when no argument is given, which wanted takes as a request
    // for each part.
    const QString part = app.arguments().value(1);
    const auto wanted = [&](const char* name) { return part.isEmpty() || part == name; };
    QAudioFormat format;
    format.setSampleRate(rate);
    format.setChannelCount(2);

    if (wanted("fft")) {
        std::printf("Spectrum analysis, per second of 48 kHz audio (blocks of %d frames):\n",
                    blockFrames);
        std::printf("  %6s %9s %12s %12s %12s %12s %9s %9s\n", "N", "FFTs/s", "analysis",
                    "radix-2 FFT", "FFTW c2c", "FFTW r2c", "ours/c2c", "ours/r2c");
        for (int n : {1024, 4096, 16384}) {
            const AnalysisFigures f = measureAnalysis(n);
            // Seconds per transform times transforms per audio second puts FFTW on the same scale
            // as the analysis figure.
            const double fftwPerSecondC = f.fftwComplexTransform * f.transformsPerAudioSecond;
            const double fftwPerSecondR = f.fftwRealTransform * f.transformsPerAudioSecond;
            std::printf("  %6d %9.1f %9.3f ms %9.2f us %9.2f us %9.2f us %9.1fx %9.1fx\n", n,
                        f.transformsPerAudioSecond, f.oursPerAudioSecond * 1e3,
                        f.oursTransform * 1e6, f.fftwComplexTransform * 1e6,
                        f.fftwRealTransform * 1e6, f.oursTransform / f.fftwComplexTransform,
                        f.oursTransform / f.fftwRealTransform);
            std::printf(
                "  %6s %9s transforms alone per audio second: ours %.3f ms, FFTW c2c %.3f ms, "
                "r2c %.3f ms\n",
                "", "", f.oursTransform * f.transformsPerAudioSecond * 1e3, fftwPerSecondC * 1e3,
                fftwPerSecondR * 1e3);
        }
    }

    std::printf("\nPaint time at 1920 x 1080 and load (analysis + 30 paints per second):\n");
    if (wanted("meter")) {
        StereoLevelMeter meter;
        meter.resize(1920, 1080);
        const double intake =
            intakePerAudioSecond([&](const QVector<float>& b, int n) { meter.addBlock(b, n); });
        feedSeconds([&](const QVector<float>& b, int n) { meter.addBlock(b, n); },
                    TestSignal::StereoPair, 0.1);
        meter.advance(0.033);
        // Advancing the meter is work done once per refresh, so it is charged 30 times a second on
        // top of the intake.
        const double tick = timePerCall([&] { meter.advance(0.033); }, 0.2);
        printLoad("level meter", intake + 30 * tick, paintTime(meter));
    }
    if (wanted("scope")) {
        Oscilloscope scope;
        scope.resize(1920, 1080);
        scope.show();
        printLoad("oscilloscope graticule only", 0, paintTime(scope));
    }
    for (int trace : {Oscilloscope::Envelope, Oscilloscope::Line, Oscilloscope::Both}) {
        if (!wanted("scope"))
            break;
        Oscilloscope scope;
        scope.resize(1920, 1080);
        scope.show();
        scope.setFormat(format);
        scope.setWindowMs(500);
        scope.setTraceMode(trace);
        const auto feed = [&](const QVector<float>& b, int n) { scope.feedAudio(b, n); };
        feedSeconds(feed, TestSignal::Noise, 1.0);
        // Called by name through the meta-object system, directly since the widget lives in this
        // thread. A renamed slot would still compile and fail only at run time.
        QMetaObject::invokeMethod(&scope, "onRefresh");
        const double intake = intakePerAudioSecond(feed);
        // Each refresh sees new audio, so the line cache is rebuilt each time.
        QImage image(scope.size(), QImage::Format_RGB32);
        TestSignal more(TestSignal::Noise, rate);
        QVector<float> block;
        const double paint = timePerCall(
            [&] {
                // 1600 frames are 48000 / 30, the audio of one refresh. Making and feeding them
                // lies inside the timed call, so the paint figure of these rows covers more than
                // drawing.
                more.next(block, 1600);
                scope.feedAudio(block, 1600);
                QMetaObject::invokeMethod(&scope, "onRefresh");
                scope.render(&image);
            },
            1.0);
        // Indexed by the trace mode, so the order must follow the values of Envelope, Line and
        // Both.
        const char* names[] = {"oscilloscope 500 ms envelope", "oscilloscope 500 ms line",
                               "oscilloscope 500 ms both"};
        printLoad(names[trace], intake, paint);
    }
    for (int n : {1024, 4096, 16384}) {
        for (int mode : {0, 1, 2}) {
            if (!wanted("spectrum"))
                break;
            SpectrumAnalyzer spectrum;
            spectrum.resize(1920, 1080);
            spectrum.setFftSize(n);
            spectrum.setDisplayMode(mode);
            const auto feed = [&](const QVector<float>& b, int f) { spectrum.feedAudio(b, f); };
            feedSeconds(feed, TestSignal::Sweep, 8.0);
            // Runs after the sweep and before the paint, so the picture timed below holds the
            // sweep followed by at least two seconds of noise.
            const double analysis = intakePerAudioSecond(feed);
            const char* modes[] = {"spectrum + waterfall", "spectrum", "waterfall"};
            // The array needs a name of its own because printLoad gets a bare pointer into it.
            const QByteArray name = QByteArray(modes[mode]) + " N=" + QByteArray::number(n);
            printLoad(name.constData(), analysis, paintTime(spectrum));
        }
    }
    return 0;
}
