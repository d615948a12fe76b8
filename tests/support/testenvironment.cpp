#include "tests/support/testenvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>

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

bool runProgram(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

} // namespace ondavox::test
