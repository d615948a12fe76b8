// Shows the recurrence graph of generated chords: feeds the audio to the view
// in capture-sized blocks, takes one snapshot and saves the framebuffer.
//   frg_demo [output.png] [window seconds] [points/s] [k] [colour mode] [select]
// With "select" the middle node is picked with the right button, so its
// tooltip shows.

#include "bench/frg/middlenodeselection.h"
#include "frg/featurerecurrencegraphview.h"
#include "tests/support/testsignals.h"

#include <QApplication>
#include <QAudioFormat>
#include <QElapsedTimer>
#include <QImage>
#include <QTextStream>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString output = args.value(1, "frg_demo.png");
    const double seconds = args.value(2, "10").toDouble();
    const int pointsPerSecond = args.value(3, "30").toInt();
    const int k = args.value(4, "12").toInt();
    const int colorMode = args.value(5, "0").toInt();

    FeatureRecurrenceGraphView view;
    view.resize(900, 650);
    view.show();
    QElapsedTimer wait;
    wait.start();
    while (!view.isValid() && wait.elapsed() < 5000)
        app.processEvents(QEventLoop::AllEvents, 50);
    QTextStream out(stdout);
    if (!view.isValid()) {
        out << "no OpenGL context\n";
        return 1;
    }

    QAudioFormat format;
    format.setSampleRate(48000);
    format.setChannelCount(2);
    view.setFormat(format);
    view.setWindowSeconds(seconds);
    view.setPointsPerSecond(pointsPerSecond);
    view.setK(k);
    view.setColorMode(colorMode);

    const QVector<float> audio = ondavox::test::chords(48000, seconds + 0.5);
    const int block = 480; // one 10 ms capture packet
    QVector<float> packet;
    for (int start = 0; start + block <= audio.size() / 2; start += block) {
        packet = audio.mid(2 * start, 2 * block);
        view.feedAudio(packet, block);
    }
    QElapsedTimer build;
    build.start();
    view.grab(false, 0);
    const qint64 ms = build.elapsed();
    view.setYaw(40.0f);
    if (args.value(6) == "select")
        selectMiddleNode(view);
    const QImage image = view.grabFramebuffer();
    image.save(output);
    out << "nodes " << view.engine().nodes().size() << ", edges " << view.engine().edges().size()
        << ", snapshot " << ms << " ms, saved " << output << "\n";
    return view.hasGraph() ? 0 : 1;
}
