#include "tests/support/testenvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

#ifdef Q_OS_UNIX
#include <unistd.h>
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
}

void TestEnvironment::applyIdentity() {
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(QStringLiteral("Studio Arvenna"));
    QCoreApplication::setApplicationName(QStringLiteral("Ondavox"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0.0"));
}

QString sourceDir() {
    return QStringLiteral(ONDAVOX_SOURCE_DIR);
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
