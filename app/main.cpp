#include "app/startup/applicationstartup.h"
#include "app/core/commandline.h"
#include "app/core/italiantranslator.h"
#include "app/core/languagesetup.h"
#include "app/startup/processend.h"
#include "player/core/openedtracks.h"
#include "ui/mainwindow.h"
#ifdef ONDAVOX_DESKTOP_INTEGRATION
#include "app/sessionbus/runninginstance.h"
#include "player/mpris/mprisnames.h"
#endif
#ifdef Q_OS_WIN
#include "app/handoff/localinstancehandoff.h"
#endif

#include <QApplication>
#include <QDir>
#include <QSettings>
#include <QTranslator>

#include <cstdio>

namespace {

QString storedLanguage() {
    return QSettings().value(QStringLiteral("ui/language"), QStringLiteral("en")).toString();
}

QStringList rawArguments(int argc, char** argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

// --help and --version print in the user's language and need no display.
int printInformation(int argc, char** argv, const CommandLine& commandLine) {
    QCoreApplication app(argc, argv);
    ApplicationStartup::setIdentity();
    QTranslator qtTranslator;
    ItalianTranslator italianTranslator;
    installInterfaceLanguage(storedLanguage(), qtTranslator, italianTranslator);
    const QString text = commandLine.action() == CommandLine::Action::ShowHelp
                             ? CommandLine::helpText()
                             : CommandLine::versionText();
    std::fputs(text.toLocal8Bit().constData(), stdout);
    return 0;
}

void reportUnopenablePaths(const QStringList& paths) {
    const QString text = unopenedPathsText(countUnopenablePaths(paths));
    if (!text.isEmpty())
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

} // namespace

int main(int argc, char** argv) {
    const CommandLine early(rawArguments(argc, argv), QDir::currentPath());
    if (early.action() == CommandLine::Action::ShowHelp ||
        early.action() == CommandLine::Action::ShowVersion)
        return printInformation(argc, argv, early);

    ApplicationStartup::prepareProcess();
    QApplication app(argc, argv);
    ApplicationStartup::configureApplication();
#ifdef ONDAVOX_DESKTOP_INTEGRATION
    // Lets docks and task bars match the window to its launcher (on Wayland
    // through this name; on X11 the entry's StartupWMClass names the window
    // class "Ondavox").
    QGuiApplication::setDesktopFileName(mpris::DesktopEntry);
#endif

    // Qt's own options (-platform, -style, ...) are gone from arguments() now.
    const CommandLine commandLine(QCoreApplication::arguments().mid(1), QDir::currentPath());
    if (commandLine.action() == CommandLine::Action::Refuse) {
        std::fputs(commandLine.refusalText().toLocal8Bit().constData(), stderr);
        return 2;
    }

    QTranslator qtTranslator;
    ItalianTranslator italianTranslator;
    installInterfaceLanguage(storedLanguage(), qtTranslator, italianTranslator);
    // Said by the process that was started, also when another one opens the
    // rest: the terminal it was started from is the one the user looks at.
    reportUnopenablePaths(commandLine.paths());
#ifdef ONDAVOX_DESKTOP_INTEGRATION
    if (handToRunningInstance(commandLine.paths()))
        return 0;
#elif defined(Q_OS_WIN)
    // Windows has no session bus: the running program listens on a local socket.
    LocalInstanceHandOff handOff(LocalInstanceHandOff::defaultName(),
                                 LocalInstanceHandOff::defaultLockPath());
    if (handOff.handOver(commandLine.paths()))
        return 0;
#endif

    int exitCode = 0;
    {
        MainWindow window;
        window.placeOnScreen();
        window.show();
        window.openPaths(commandLine.paths());
#ifdef Q_OS_WIN
        handOff.serve([&window](const QStringList& paths) {
            window.openPaths(paths);
            window.raiseWindow();
        });
#endif
        exitCode = QApplication::exec();
        // The close sequence has written everything the program keeps.
        endProcessAfterClose(exitCode);
    }
    return exitCode;
}
