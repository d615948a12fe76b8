// Resident memory around the recurrence graph page of the real main window:
// before the page is first shown, while it is shown, and after the panel
// has moved on to another page. With --bare the same is measured for an
// empty QOpenGLWidget of the same surface format in a window of the same
// size: what the OpenGL driver costs for a first context, whatever draws in
// it. Figures in MiB from /proc/self/status (VmRSS, RssAnon, RssFile) and the
// heap in use (mallinfo2).   bench_recurrencememory [--bare]   (needs a display)

#include "bench/benchstartup.h"
#include "tests/scope/musicscopeviewtestaccess.h"
#include "tests/support/testsignals.h"
#include "tests/ui/headertestaccess.h"

#include <cmath>
#include <cstdio>
#include <malloc.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QOpenGLWidget>
#include <QSurfaceFormat>
#include <QTemporaryDir>

namespace {

constexpr int RecurrencePage = 6;

double statusMiB(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toDouble() / 1024;
    }
    return 0;
}

void report(const char* stage) {
    const struct mallinfo2 heap = mallinfo2();
    std::printf("%-34s rss %7.1f  anon %7.1f  file %7.1f  heap %7.1f\n", stage, statusMiB("VmRSS:"),
                statusMiB("RssAnon:"), statusMiB("RssFile:"), heap.uordblks / 1048576.0);
    std::fflush(stdout);
}

void settle(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

class BareGlWidget : public QOpenGLWidget {
protected:
    void paintGL() override {}
};

int bare() {
    QWidget window;
    window.resize(1220, 760);
    window.show();
    settle(500);
    report("window shown");
    auto* gl = new BareGlWidget;
    QSurfaceFormat surface;
    surface.setRenderableType(QSurfaceFormat::OpenGL);
    surface.setVersion(2, 1);
    surface.setDepthBufferSize(24);
    gl->setFormat(surface);
    gl->setParent(&window);
    gl->setGeometry(250, 150, 670, 480);
    gl->show();
    settle(1000);
    report("empty OpenGL widget shown");
    gl->hide();
    settle(500);
    report("empty OpenGL widget hidden");
    delete gl;
    settle(500);
    report("empty OpenGL widget deleted");
    return 0;
}

// A window's worth of a chord at 48 kHz, given to the view as the panel
// would pass on captured blocks, then a snapshot drawn.
void feedAndSnapshot(MusicScopeView& panel) {
    FeatureRecurrenceGraphView* graph = MusicScopeViewTestAccess(panel).graph();
    QAudioFormat format;
    format.setSampleRate(48000);
    format.setChannelCount(2);
    graph->setFormat(format);
    constexpr int block = 480;
    QVector<float> samples(2 * block);
    for (int start = 0; start < 48000 * 21; start += block) {
        ondavox::test::waveringTonePair(samples, start, block, 48000);
        graph->feedAudio(samples, block);
    }
    graph->grab(false, 0);
    settle(1000);
}

int program() {
    MainWindow window;
    HeaderTestAccess access(window);
    report("window built");
    window.show();
    settle(1000);
    report("album tab shown");
    access.scopeView()->setCurrentView(0);
    access.tabs()->setCurrentIndex(1);
    settle(1000);
    report("oscilloscope page shown");
    access.scopeView()->setCurrentView(RecurrencePage);
    settle(1500);
    report("recurrence page shown");
    feedAndSnapshot(*access.scopeView());
    report("recurrence snapshot drawn");
    access.scopeView()->setCurrentView(0);
    settle(1000);
    report("back on the oscilloscope page");
    access.scopeView()->setCurrentView(RecurrencePage);
    settle(1000);
    report("recurrence page shown again");
    access.scopeView()->setCurrentView(0);
    settle(1000);
    report("back on the oscilloscope page");
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    BenchStartup startup(argc, argv); // keeps the user's settings out
    const bool bareOnly = argc > 1 && QByteArray(argv[1]) == "--bare";
    return bareOnly ? bare() : program();
}
