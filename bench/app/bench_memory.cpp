// Resident memory of the program once its window is shown and idle, started
// as main starts it (its start-up, the real main window placed and shown,
// settings of a temporary home): first with no library, then with a library
// of 100,000 tracks in 2,000 folders that the window scans at start. Each
// case runs in a child process of its own (this executable with --child), so
// that one case's memory never counts in the other. With --mappings the
// children also list their largest mappings (from /proc/self/smaps), to see
// what the memory is.
//   bash -c 'source scripts/common.sh; source scripts/harness.sh; harness_start;
//            QT_QPA_PLATFORM=xcb build/bench/app/bench_memory [--mappings]'

#include "app/startup/applicationstartup.h"
#include "bench/benchstartup.h"
#include "bench/generatedcollection.h"
#include "tests/library/librarytestaccess.h"
#include "ui/mainwindow.h"

#include <algorithm>
#include <cstdio>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr int IdleMs = 3000;

// A "Key:   1234 kB" field of a /proc file, in KiB.
long fieldKiB(const QByteArray& text, const QByteArray& key) {
    for (const QByteArray& line : text.split('\n')) {
        if (line.startsWith(key + ':'))
            return line.mid(key.size() + 1).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

QByteArray readProc(const char* path) {
    QFile file(QString::fromLatin1(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Resident KiB by mapping name (a file, [heap], [anon] ...), largest first.
void printMappings(int count) {
    QMap<QString, long> byName;
    QString name;
    for (const QByteArray& line : readProc("/proc/self/smaps").split('\n')) {
        const QList<QByteArray> parts = line.simplified().split(' ');
        if (parts.size() >= 5 && parts[0].contains('-') && !parts[0].endsWith(':')) {
            name = parts.size() >= 6 ? QString::fromLocal8Bit(parts.mid(5).join(' '))
                                     : QStringLiteral("[anon]");
        } else if (line.startsWith("Rss:")) {
            byName[name] += line.mid(4).trimmed().split(' ').value(0).toLong();
        }
    }
    QVector<QPair<long, QString>> sorted;
    for (auto it = byName.cbegin(); it != byName.cend(); ++it)
        sorted.append({it.value(), it.key()});
    std::sort(sorted.begin(), sorted.end(),
              [](const auto& a, const auto& b) { return a.first > b.first; });
    for (int i = 0; i < std::min(count, int(sorted.size())); ++i)
        std::printf("    %8.1f MiB  %s\n", sorted[i].first / 1024.0, qPrintable(sorted[i].second));
}

// The program's start-up and window, then the figures once it is idle.
int runChild(int argc, char** argv, bool mappings) {
    ApplicationStartup::prepareProcess();
    QApplication app(argc, argv);
    ApplicationStartup::configureApplication();
    MainWindow window;
    window.placeOnScreen();
    window.show();
    window.openPaths({});
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    LibraryTestAccess library(window);
    if (!library.waitForScan(120000))
        return 1;
    QTest::qWait(IdleMs);
    const QByteArray status = readProc("/proc/self/status");
    const QByteArray rollup = readProc("/proc/self/smaps_rollup");
    std::printf("tracks %d\n", library.trackCount());
    std::printf("VmRSS %ld\n", fieldKiB(status, "VmRSS"));
    std::printf("RssAnon %ld\n", fieldKiB(status, "RssAnon"));
    std::printf("RssFile %ld\n", fieldKiB(status, "RssFile"));
    std::printf("Pss %ld\n", fieldKiB(rollup, "Pss"));
    if (mappings) {
        std::printf("  largest mappings:\n");
        printMappings(40);
    }
    std::fflush(stdout);
    return 0;
}

struct Figures {
    QMap<QString, long> kib;
    QString mappings;
};

// Runs one case in a child process with its own home.
bool runCase(const QString& libraryRoot, bool mappings, Figures& figures) {
    QTemporaryDir home;
    if (!home.isValid())
        return false;
    {
        QSettings settings(home.filePath(QStringLiteral(".config/Studio Arvenna/Ondavox.conf")),
                           QSettings::IniFormat);
        if (!libraryRoot.isEmpty())
            settings.setValue(QStringLiteral("library/root"), libraryRoot);
    }
    QProcess child;
    child.setProcessEnvironment(BenchStartup::isolatedEnvironment(home.path()));
    QStringList arguments{QStringLiteral("--child")};
    if (mappings)
        arguments << QStringLiteral("--mappings");
    child.start(QCoreApplication::applicationFilePath(), arguments);
    if (!child.waitForFinished(300000) || child.exitCode() != 0) {
        std::fprintf(stderr, "the child did not end normally\n%s\n",
                     child.readAllStandardError().constData());
        return false;
    }
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (line.startsWith("    "))
            figures.mappings += QString::fromLocal8Bit(line) + '\n';
        else if (parts.size() == 2)
            figures.kib.insert(QString::fromLatin1(parts[0]), parts[1].toLong());
    }
    return figures.kib.contains(QStringLiteral("VmRSS"));
}

void report(const char* title, const Figures& figures) {
    std::printf("%s (%ld tracks):\n", title, figures.kib.value(QStringLiteral("tracks")));
    for (const char* key : {"VmRSS", "RssAnon", "RssFile", "Pss"})
        std::printf("  %-8s %7.1f MiB\n", key,
                    figures.kib.value(QString::fromLatin1(key)) / 1024.0);
    if (!figures.mappings.isEmpty())
        std::printf("  largest mappings:\n%s", qPrintable(figures.mappings));
}

} // namespace

int main(int argc, char** argv) {
    const bool mappings = std::any_of(argv + 1, argv + argc,
                                      [](const char* a) { return QByteArray(a) == "--mappings"; });
    if (argc >= 2 && QByteArray(argv[1]) == "--child")
        return runChild(argc, argv, mappings);

    QCoreApplication app(argc, argv);
    Figures idle;
    if (!runCase(QString(), mappings, idle))
        return 1;
    report("Idle, no library", idle);

    QTemporaryDir library;
    if (!library.isValid() || !generateCollection(library.path(), 0)) {
        std::fprintf(stderr, "cannot generate the library\n");
        return 1;
    }
    Figures scanned;
    if (!runCase(library.path(), mappings, scanned))
        return 1;
    report("Idle, library scanned", scanned);
    return 0;
}
