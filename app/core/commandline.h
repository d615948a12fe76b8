#pragma once

#include <QCoreApplication>
#include <QStringList>

// The program's command line: "ondavox [FILE...]" with --help and --version.
// Files may be given as paths (relative to the working folder) or as file:
// URLs, as a desktop's launcher passes them; URLs of other schemes are
// skipped.
class CommandLine {
    Q_DECLARE_TR_FUNCTIONS(CommandLine)

public:
    enum class Action { Run, ShowHelp, ShowVersion, Refuse };

    // `arguments` without the program name.
    CommandLine(const QStringList& arguments, const QString& workingFolder);

    Action action() const { return wanted; }
    // Cleaned absolute paths of the files named, in their order.
    const QStringList& paths() const { return files; }

    // What --help, --version and a wrong option print.
    static QString helpText();
    static QString versionText();
    QString refusalText() const;

private:
    void takeFile(const QString& argument, const QString& workingFolder);

    Action wanted = Action::Run;
    QStringList files;
    QString unknownOption;
};
