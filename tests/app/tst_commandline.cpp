// The command line: files as paths or file: URLs in their order, the options,
// and what --help and --version print from the program itself.

#include "app/core/commandline.h"
#include "tests/support/absolutetestpath.h"
#include "tests/support/testenvironment.h"

#include <QApplication>
#include <QProcess>

// Lets QTest carry the enum in a data column and QFETCH read it back; it must stand at global
// scope, before the first such use.
Q_DECLARE_METATYPE(CommandLine::Action)

using ondavox::test::absoluteTestPath;

namespace {

// Puts the expected paths through the same function as the working folder given to CommandLine,
// keeping their order and number.
QStringList absoluteTestPaths(const QStringList& rooted) {
    QStringList paths;
    for (const QString& path : rooted)
        paths.append(absoluteTestPath(path));
    return paths;
}

} // namespace

class CommandLineTest : public QObject {
    Q_OBJECT

private slots:
    void parses_data();
    void parses();
    void programPrintsHelpAndVersion_data();
    void programPrintsHelpAndVersion();
};

void CommandLineTest::parses_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<CommandLine::Action>("action");
    // Rooted, as the tests write them (on Windows with a drive).
    QTest::addColumn<QStringList>("paths");
    using A = CommandLine::Action;
    QTest::newRow("nothing") << QStringList{} << A::Run << QStringList{};
    // Taken from /work/here, "../b/./c.wav" goes up to /work, enters b and drops the ".", giving
    // /work/b/c.wav.
    QTest::newRow("relative and absolute")
        << QStringList{"a.mp3", "../b/./c.wav", "/music/d e.m3u8"} << A::Run
        << QStringList{"/work/here/a.mp3", "/work/b/c.wav", "/music/d e.m3u8"};
    QTest::newRow("file URLs as a launcher passes them")
        << QStringList{"file:///music/d%20e.mp3", "file:///music/Album"} << A::Run
        << QStringList{"/music/d e.mp3", "/music/Album"};
    // The two URLs vanish without an error: the action stays Run and the local file after them is
    // kept.
    QTest::newRow("other schemes skipped")
        << QStringList{"http://example.com/a.mp3", "smb://host/b.wav", "x.wav"} << A::Run
        << QStringList{"/work/here/x.wav"};
    QTest::newRow("after --, a dash is a name")
        << QStringList{"--", "--help", "-v"} << A::Run
        << QStringList{"/work/here/--help", "/work/here/-v"};
    // Asking for help does not discard the file named before it.
    QTest::newRow("help") << QStringList{"a.mp3", "--help"} << A::ShowHelp << QStringList{"/work/here/a.mp3"};
    QTest::newRow("short help") << QStringList{"-h"} << A::ShowHelp << QStringList{};
    QTest::newRow("version") << QStringList{"--version"} << A::ShowVersion << QStringList{};
    // A refused line yields no paths at all, not even the valid a.mp3 after the option.
    QTest::newRow("unknown option") << QStringList{"--shuffle", "a.mp3"} << A::Refuse
                                    << QStringList{};
}

void CommandLineTest::parses() {
    QFETCH(QStringList, arguments);
    QFETCH(CommandLine::Action, action);
    QFETCH(QStringList, paths);
    // The working folder is passed in, so the expected paths do not depend on where the test is
    // started.
    const CommandLine commandLine(arguments, absoluteTestPath("/work/here"));
    QCOMPARE(commandLine.action(), action);
    QCOMPARE(commandLine.paths(), absoluteTestPaths(paths));
}

void CommandLineTest::programPrintsHelpAndVersion_data() {
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("firstLine");
    QTest::newRow("--help") << "--help" << "Usage: ondavox [FILE...]";
    QTest::newRow("--version") << "--version" << "Ondavox 1.0.0";
}

void CommandLineTest::programPrintsHelpAndVersion() {
#ifdef Q_OS_WIN
    // QSKIP returns from the function, so on Windows the program is never started.
    QSKIP("on Windows the program reads the language from its settings in the registry, "
          "which creates HKCU\\Software\\Studio Arvenna\\Ondavox: the tests leave the "
          "registry alone");
#endif
    QFETCH(QString, option);
    QFETCH(QString, firstLine);
    // No display: these two need none.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The child would otherwise inherit the test's own display settings, which could hide that an
    // option needs a display.
    environment.remove("DISPLAY");
    environment.remove("QT_QPA_PLATFORM");
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(ONDAVOX_EXECUTABLE), {option});
    // Also false when the program could not be started, so a wrong executable path fails here. The
    // limit is 30 seconds.
    QVERIFY(program.waitForFinished(30000));
    // Checked before the exit code, which means nothing after a crash.
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    // Takes the text before the first line feed: "Ondavox 1.0.0\n" gives "Ondavox 1.0.0". Later
    // lines, such as the list of options, may change freely.
    QCOMPARE(QString::fromLocal8Bit(program.readAllStandardOutput()).section('\n', 0, 0),
             firstLine);
}

ONDAVOX_TEST_MAIN(CommandLineTest)
#include "tst_commandline.moc"
