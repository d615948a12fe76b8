/*
 * Points the home and XDG folders of this process, or of a child's environment, into one given
 * folder, with a single table for both so that the two agree.
 */
#include "bench/benchstartup.h"

#include "app/startup/applicationstartup.h"

#include <QFile>
#include <QStandardPaths>

namespace {

// The user folders and where each goes in the temporary home.
struct UserFolder {
    const char* variable;
    const char* inHome;
};
constexpr UserFolder userFolders[] = {{"HOME", ""},
                                      {"XDG_CONFIG_HOME", "/.config"},
                                      {"XDG_DATA_HOME", "/.local/share"},
                                      {"XDG_CACHE_HOME", "/.cache"}};

} // namespace

BenchStartup::BenchStartup(int& argc, char** argv) {
    // Set before the application exists, so that folder lookups made while it is built already
    // land in the temporary home.
    for (const UserFolder& folder : userFolders)
        qputenv(folder.variable, QFile::encodeName(home.path() + QLatin1String(folder.inHome)));
    ApplicationStartup::prepareProcess();
    app = std::make_unique<QApplication>(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    ApplicationStartup::configureApplication();
}

QProcessEnvironment BenchStartup::isolatedEnvironment(const QString& homePath) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // insert replaces an inherited value; the other variables of this process reach the child
    // unchanged.
    for (const UserFolder& folder : userFolders)
        environment.insert(QLatin1String(folder.variable),
                           homePath + QLatin1String(folder.inHome));
    return environment;
}
