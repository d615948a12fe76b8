/*
 * Reads the argument list in one left-to-right pass in the constructor, leaving an action and a
 * list of absolute paths. A help, version or unknown option ends the pass at once, so later
 * arguments are not looked at, while paths taken before it stay in the list. The text functions
 * only build strings; printing them and choosing the exit code is left to the caller.
 */
#include "app/core/commandline.h"

#include <QDir>
#include <QRegularExpression>
#include <QUrl>

CommandLine::CommandLine(const QStringList& arguments, const QString& workingFolder) {
    bool optionsEnded = false;
    for (const QString& argument : arguments) {
        // A lone "-" is taken as a file name, and so is whatever follows "--": in "-- -v" the "-v"
        // becomes a path, not a request for the version.
        if (optionsEnded || !argument.startsWith(QLatin1Char('-')) || argument == QLatin1String("-")) {
            takeFile(argument, workingFolder);
        } else if (argument == QLatin1String("--")) {
            optionsEnded = true;
        } else if (argument == QLatin1String("-h") || argument == QLatin1String("--help")) {
            wanted = Action::ShowHelp;
            return;
        } else if (argument == QLatin1String("-v") || argument == QLatin1String("--version")) {
            wanted = Action::ShowVersion;
            return;
        } else {
            wanted = Action::Refuse;
            unknownOption = argument;
            return;
        }
    }
}

void CommandLine::takeFile(const QString& argument, const QString& workingFolder) {
    // An empty argument would otherwise resolve to the working folder itself.
    if (argument.isEmpty())
        return;
    // "scheme:" with a scheme of two letters or more is a URL (one letter
    // would be a Windows drive).
    static const QRegularExpression urlStart(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
    QString path = argument;
    if (urlStart.match(argument).hasMatch()) {
        const QUrl url(argument);
        if (!url.isLocalFile())
            return;
        path = url.toLocalFile();
    }
    // An absolute path ignores the working folder; a relative one such as "../a.mp3" given in
    // /home/u/x becomes /home/u/a.mp3.
    files.append(QDir::cleanPath(QDir(workingFolder).absoluteFilePath(path)));
}

QString CommandLine::helpText() {
    return tr("Usage: ondavox [FILE...]\n"
              "Plays MP3 and WAV files, folders of them and M3U/M3U8 playlists: they are added "
              "to the queue and the first one is played. If Ondavox is running already, it "
              "receives them.\n\n"
              "  -h, --help     Show this help and exit.\n"
              "  -v, --version  Show the version and exit.\n");
}

QString CommandLine::versionText() {
    return QStringLiteral("Ondavox %1\n").arg(QCoreApplication::applicationVersion());
}

QString CommandLine::refusalText() const {
    return tr("Unknown option: %1").arg(unknownOption) + QLatin1Char('\n') + helpText();
}
