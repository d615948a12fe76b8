#pragma once

#include <memory>
#include <QString>
#include <QTemporaryDir>
#include <QtTest>

namespace ondavox::test {

// Isolates a test process from the user's own settings and data: a temporary
// HOME and XDG folders are set up before the application object exists, the
// settings go to files inside that home (never the Windows registry), and
// QStandardPaths is put into test mode once the application object exists.
class TestEnvironment {
public:
    TestEnvironment();
    // Call after the application object exists.
    void applyIdentity();
    QString homePath() const { return home->path(); }

private:
    void isolateSettings();

    std::unique_ptr<QTemporaryDir> home;
};

// Directory of the source tree, for tests that read the program's sources.
QString sourceDir();

// Runs a program (sox, lame, ...) to its end; true when it exited with 0.
bool runProgram(const QString& program, const QStringList& arguments);

// The system's reason, as QFile gives it, why `path` does not open in `mode`
// ("No such file or directory" on Linux, "File not found." on Windows).
QString fileOpenError(const QString& path, QIODevice::OpenMode mode);

// True when the test runs as a Windows program under Wine, whose limits (no
// WASAPI loopback capture, no Media Foundation file playback) are not ours.
bool runningUnderWine();

// Why file permissions cannot keep this process from a file here, or an empty
// string where they can: Windows has only a read-only attribute for Qt to set,
// and the superuser reads everything.
QString permissionsSkipReason();

} // namespace ondavox::test

// Skips the running test where permissions do not bind (see above).
#define ONDAVOX_SKIP_UNLESS_PERMISSIONS_BIND()                                                     \
    do {                                                                                           \
        const QString reason = ondavox::test::permissionsSkipReason();                             \
        if (!reason.isEmpty())                                                                     \
            QSKIP(qPrintable(reason));                                                             \
    } while (false)

// Like QTEST_MAIN, with the isolated environment and the program's settings
// identity. The application is a QApplication, so widget tests work; the
// platform comes from QT_QPA_PLATFORM (CTest sets offscreen or xcb). Qt's own
// fades (the library filter's clear button) stop on a timer tick once their
// widget is gone and then delete themselves later: the event loop runs a
// little after the last test so that they do, and the leak checker sees only
// real leaks.
#define ONDAVOX_TEST_MAIN(TestObject)                                                              \
    int main(int argc, char** argv) {                                                              \
        ondavox::test::TestEnvironment environment;                                                \
        QApplication app(argc, argv);                                                              \
        environment.applyIdentity();                                                               \
        TestObject testObject;                                                                     \
        const int failures = QTest::qExec(&testObject, argc, argv);                                \
        QTest::qWait(100);                                                                         \
        return failures;                                                                           \
    }
