#include "app/commandline.h"
#include "app/italiantranslator.h"
#include "app/languagesetup.h"
#include "app/processend.h"
#include "app/runninginstance.h"
#include "player/mprisnames.h"
#include "ui/mainwindow.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QSettings>
#include <QTranslator>

#include <cstdio>

namespace {

void setApplicationIdentity() {
    QCoreApplication::setOrganizationName(QStringLiteral("Studio Arvenna"));
    QCoreApplication::setApplicationName(QStringLiteral("Ondavox"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0.0"));
}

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
    setApplicationIdentity();
    QTranslator qtTranslator;
    ItalianTranslator italianTranslator;
    installInterfaceLanguage(storedLanguage(), qtTranslator, italianTranslator);
    const QString text = commandLine.action() == CommandLine::Action::ShowHelp
                             ? CommandLine::helpText()
                             : CommandLine::versionText();
    std::fputs(text.toLocal8Bit().constData(), stdout);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const CommandLine early(rawArguments(argc, argv), QDir::currentPath());
    if (early.action() == CommandLine::Action::ShowHelp ||
        early.action() == CommandLine::Action::ShowVersion)
        return printInformation(argc, argv, early);

    // Only the Windows build has a Media Foundation service; elsewhere Qt
    // Multimedia ignores the name and keeps its own default (GStreamer).
    qputenv("QT_MULTIMEDIA_PREFERRED_PLUGINS", "windowsmediafoundation");
    QApplication::setAttribute(Qt::AA_EnableHighDpiScaling, true);
    QApplication::setAttribute(Qt::AA_UseHighDpiPixmaps, true);
    QApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);

    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    setApplicationIdentity();
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/ondavox.png")));
    // Lets docks and task bars match the window to its launcher (on Wayland
    // through this name; on X11 the entry's StartupWMClass names the window
    // class "Ondavox").
    QGuiApplication::setDesktopFileName(mpris::DesktopEntry);

    // Qt's own options (-platform, -style, ...) are gone from arguments() now.
    const CommandLine commandLine(QCoreApplication::arguments().mid(1), QDir::currentPath());
    if (commandLine.action() == CommandLine::Action::Refuse) {
        std::fputs(commandLine.refusalText().toLocal8Bit().constData(), stderr);
        return 2;
    }
    if (handToRunningInstance(commandLine.paths()))
        return 0;

    QTranslator qtTranslator;
    ItalianTranslator italianTranslator;
    installInterfaceLanguage(storedLanguage(), qtTranslator, italianTranslator);

    int exitCode = 0;
    {
        MainWindow window;
        window.show();
        window.openPaths(commandLine.paths());
        exitCode = QApplication::exec();
        // The close sequence has written everything the program keeps.
        endProcessAfterClose(exitCode);
    }
    return exitCode;
}
