#pragma once

#include <memory>
#include <QString>
#include <QTemporaryDir>
#include <QtTest>

namespace ondavox::test {

// Isolates a test process from the user's own settings and data: a temporary
// HOME and XDG folders are set up before the application object exists, and
// QStandardPaths is put into test mode once it does.
class TestEnvironment {
public:
    TestEnvironment();
    // Call after the application object exists.
    void applyIdentity();
    QString homePath() const { return home->path(); }

private:
    std::unique_ptr<QTemporaryDir> home;
};

// Directory of the source tree, for tests that read the program's sources.
QString sourceDir();

// Runs a program (sox, lame, ...) to its end; true when it exited with 0.
bool runProgram(const QString& program, const QStringList& arguments);

} // namespace ondavox::test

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
