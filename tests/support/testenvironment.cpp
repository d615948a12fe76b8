#include "tests/support/testenvironment.h"


#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif
#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace ondavox::test {

TestEnvironment::TestEnvironment() : home(std::make_unique<QTemporaryDir>()) {
    const QByteArray root = QFile::encodeName(home->path());
    qputenv("HOME", root);
    qputenv("XDG_CONFIG_HOME", root + "/.config");
    qputenv("XDG_DATA_HOME", root + "/.local/share");
    qputenv("XDG_CACHE_HOME", root + "/.cache");
    QDir(home->path()).mkpath(".config");
    QDir(home->path()).mkpath(".local/share");
    isolateSettings();
}

// The program's QSettings use the platform's native store. On Windows that is
// the registry key of the real user, which no temporary HOME redirects, so the
// tests keep their settings in INI files instead; on every platform the user
// and system settings paths lie inside the temporary home.
void TestEnvironment::isolateSettings() {
#ifdef Q_OS_WIN
    QSettings::setDefaultFormat(QSettings::IniFormat);
#endif
    const QSettings::Format format = QSettings::defaultFormat();
    QSettings::setPath(format, QSettings::UserScope, home->path() + "/.config");
    QSettings::setPath(format, QSettings::SystemScope, home->path() + "/system-config");
}

void TestEnvironment::applyIdentity() {
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(QStringLiteral("Studio Arvenna"));
    QCoreApplication::setApplicationName(QStringLiteral("Ondavox"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ONDAVOX_VERSION_TEXT));
#ifdef Q_OS_WIN
    // Windows gives the data folders from the user's profile, not from HOME:
    // in test mode they are the profile's "qttest" folders, which every test
    // shares (CTest runs the tests that use them one at a time). Each test
    // starts with them empty.
    for (const auto location :
         {QStandardPaths::AppLocalDataLocation, QStandardPaths::AppDataLocation})
        QDir(QStandardPaths::writableLocation(location)).removeRecursively();
#endif
}

QString sourceDir() {
    return QStringLiteral(ONDAVOX_SOURCE_DIR);
}

bool runProgram(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

QString fileOpenError(const QString& path, QIODevice::OpenMode mode) {
    QFile file(path);
    return file.open(mode) ? QString() : file.errorString();
}

bool runningUnderWine() {
#ifdef Q_OS_WIN
    // Wine's ntdll exports wine_get_version; Windows' own does not.
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
#else
    return false;
#endif
}

QString permissionsSkipReason() {
#ifdef Q_OS_UNIX
    return geteuid() == 0 ? QStringLiteral("permissions do not bind the superuser") : QString();
#else
    return QStringLiteral("Windows file permissions are not POSIX modes: Qt can only set the "
                          "read-only attribute, which does not stop reading");
#endif
}

} // namespace ondavox::test
