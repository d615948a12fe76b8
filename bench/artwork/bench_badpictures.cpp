// Peak memory and time of stepping the album view through a folder full of
// hostile and broken pictures (decompression bombs, cut headers, text, empty
// files) mixed with a few good ones, including one of 80 million pixels.
//
//   build/bench/artwork/bench_badpictures [passes]

#include "artwork/albumview.h"
#include "artwork/guardedimagedecoder.h"
#include "tests/artwork/picturefactory.h"

#include <cstdio>
#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTemporaryDir>

#ifdef Q_OS_LINUX
#include <QFile>
#include <sys/resource.h>
#endif

namespace pf = picturefactory;

namespace {

// Peak resident set size of the process so far, in MiB (-1 where unknown).
double peakResidentMiB() {
#ifdef Q_OS_LINUX
    // Linux reports ru_maxrss in KiB, so one division gives MiB. The value is a high-water mark
    // that never falls, which is why main runs its cases in order of growing demand.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
#else
    return -1;
#endif
}

double currentResidentMiB() {
#ifdef Q_OS_LINUX
    QFile statm("/proc/self/statm");
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    // The second field is the resident size in pages, counted here as 4096 bytes each: 25600 pages
    // give 100 MiB.
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * 4096 / (1024.0 * 1024.0) : -1;
#else
    return -1;
#endif
}

// Finds the button by its accessible name, so the benchmark needs no access to the view's members.
// Returns null if no button matches.
QPushButton* button(AlbumView& view, const QString& name) {
    for (QPushButton* b : view.findChildren<QPushButton*>())
        if (b->accessibleName() == name)
            return b;
    return nullptr;
}

int writeFolder(const QString& folder) {
    const QByteArray jpeg = pf::encoded(pf::solid(64, 64, Qt::red), "jpg");
    QByteArray damaged = pf::encoded(pf::solid(64, 64, Qt::green), "png");
    // Skips the four letters of the chunk type to reach the first byte of compressed data.
    // Inverting eight bytes from there leaves the PNG header readable, so the fault shows only
    // once the pixel data is decoded.
    const int data = damaged.indexOf("IDAT") + 4;
    for (int i = data; i < data + 8; ++i)
        damaged[i] = char(~damaged[i]);
    int bad = 0;
    for (int copy = 0; copy < 8; ++copy) {
        const QString n = QString::number(copy);
        pf::write(folder + "/bomb" + n + ".png", pf::pngDeclaring(30000, 30000));
        // 10000 x 8001 is 80,010,000 pixels, just 10,000 more than the large.jpg that main later
        // adds as a good picture.
        pf::write(folder + "/over" + n + ".jpg", pf::jpegDeclaring(10000, 8001));
        pf::write(folder + "/huge" + n + ".jpg", pf::jpegDeclaring(60000, 60000));
        pf::write(folder + "/cut" + n + ".jpg", jpeg.left(40));
        pf::write(folder + "/text" + n + ".jpg", "not a picture at all\n");
        pf::write(folder + "/empty" + n + ".png", QByteArray());
        pf::write(folder + "/damaged" + n + ".png", damaged);
        // Must match the number of files written per copy; eight copies make 56, and main derives
        // its number of clicks from this total.
        bad += 7;
    }
    pf::write(folder + "/cover.jpg",
              pf::encoded(pf::renderedCover(3000, "NIGHT TIDES", "Marea Quartet"), "jpg"));
    pf::write(folder + "/small.png", pf::encoded(pf::solid(300, 300, Qt::blue), "png"));
    return bad;
}

} // namespace

int main(int argc, char** argv) {
    // Set before QApplication is constructed, because the platform plugin is chosen there. A value
    // already in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "*.warning=false");
    QApplication app(argc, argv);
    // Text that is not a number becomes 0 in atoi and is then raised to one pass, which also keeps
    // the mean from dividing by zero.
    const int passes = argc > 1 ? std::max(1, atoi(argv[1])) : 5;

    QTemporaryDir dir;
    const int bad = writeFolder(dir.path());
    // Read after the folder is written, so the memory used to make the pictures is already part of
    // the baseline.
    const double startPeak = peakResidentMiB();

    // Refusing bad files alone.
    const QStringList badNames{"bomb0.png", "over0.jpg",  "huge0.jpg",   "cut0.jpg",
                               "text0.jpg", "empty0.png", "damaged0.png"};
    QElapsedTimer clock;
    clock.start();
    const int rounds = 200;
    for (int i = 0; i < rounds; ++i)
        for (const QString& name : badNames)
            GuardedImageDecoder::decode(dir.filePath(name));
    // Nanoseconds become microseconds, spread over 200 x 7 = 1400 decodes.
    const double refusalMicros = clock.nsecsElapsed() / 1000.0 / (rounds * badNames.size());
    // Taken before the view exists, so that only the refusals can have raised it.
    const double refusalPeak = peakResidentMiB();

    AlbumView view;
    view.resize(400, 480);
    // Each pass counts one step for opening the folder and one per click. With 56 bad and 2 good
    // files that is 59 steps, or 295 in the default five passes.
    const auto stepThrough = [&](int pictures) {
        qint64 nanos = 0;
        int steps = 0;
        for (int pass = 0; pass < passes; ++pass) {
            // A new visit lists the folder again, bad files included.
            clock.start();
            view.setTrack(QString());
            // Only the path matters for finding the folder: no track.mp3 is ever written there.
            view.setTrack(dir.filePath("track.mp3"));
            nanos += clock.nsecsElapsed();
            ++steps;
            for (int i = 0; i < pictures; ++i) {
                clock.start();
                button(view, "Next")->click();
                nanos += clock.nsecsElapsed();
                ++steps;
                // Runs with the clock reading already taken, so events handled here, such as
                // repaints, do not count towards the step.
                app.processEvents();
            }
        }
        std::printf("  %d steps in %d passes, mean %.2f ms per step (good decodes included)\n",
                    steps, passes, nanos / 1e6 / steps);
    };

    std::printf("folder: %d bad files (7 kinds), good: 3000x3000 JPEG cover, 300x300 PNG\n", bad);
    std::printf("refusing one bad file: %.1f us (mean of %d)\n", refusalMicros,
                int(rounds * badNames.size()));
    std::printf("peak resident: %.1f MiB before, %.1f MiB after the refusals\n", startPeak,
                refusalPeak);
    // The two extra clicks stand for cover.jpg and small.png.
    stepThrough(bad + 2);
    std::printf("  peak resident after stepping: %.1f MiB\n", peakResidentMiB());

    // Added only now so that its effect on the peak can be told apart from the first round. Its
    // 80,000,000 pixels scale by 4096 / 10000, which turns the height of 8000 into 3276.
    pf::write(dir.filePath("large.jpg"), pf::jpegDeclaring(10000, 8000));
    std::printf("plus a 10000x8000 JPEG (decoded at 4096x3276):\n");
    stepThrough(bad + 3);
    std::printf("  peak resident after stepping: %.1f MiB; resident now %.1f MiB\n",
                peakResidentMiB(), currentResidentMiB());
    // Four bytes per pixel give 3.6 billion bytes, printed as 3433 MiB.
    std::printf("for scale: one 30000x30000 picture decoded would take %.0f MiB\n",
                30000.0 * 30000.0 * 4 / (1024 * 1024));
    // The exit status reports failure if the view shows no picture after the last click.
    return view.hasImage() ? 0 : 1;
}
