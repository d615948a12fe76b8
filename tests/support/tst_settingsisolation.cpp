#include "tests/support/testenvironment.h"

#include <QApplication>
#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <QUuid>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

// What a test writes through the program's own QSettings() must land in the
// test's temporary home and never in the user's real store (on Windows the
// registry key HKCU\Software\Studio Arvenna\Ondavox).
class SettingsIsolationTest : public QObject {
    Q_OBJECT

public:
    explicit SettingsIsolationTest(QString home) : home(std::move(home)) {}

private slots:
    void programSettingsStayInTheTemporaryHome() {
        const QString probe = QUuid::createUuid().toString();
        {
            QSettings settings;
            settings.setValue("isolation/probe", probe);
            settings.sync();
            QCOMPARE(settings.status(), QSettings::NoError);
            QVERIFY2(QDir::cleanPath(settings.fileName()).startsWith(QDir::cleanPath(home) + "/"),
                     qPrintable(settings.fileName()));
        }
        QSettings file(QSettings().fileName(), QSettings::IniFormat);
        QCOMPARE(file.value("isolation/probe").toString(), probe);
    }

    // The queue session and other data files go to the application data
    // folder: a test-mode folder that starts empty (inside the temporary home
    // outside Windows).
    void programDataStartsEmpty() {
        const QString data = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
        QVERIFY2(data.contains("qttest"), qPrintable(data));
        QVERIFY(QDir(data).isEmpty());
#ifndef Q_OS_WIN
        QVERIFY2(QDir::cleanPath(data).startsWith(QDir::cleanPath(home) + "/"), qPrintable(data));
#endif
    }

    // Read straight from the registry: a QSettings object on the registry key
    // would create the key just by looking.
    void realStoreIsNotWritten() {
#ifdef Q_OS_WIN
        QSettings().setValue("isolation/registryProbe", QUuid::createUuid().toString());
        QSettings().sync();
        DWORD size = 0;
        const LSTATUS status =
            RegGetValueW(HKEY_CURRENT_USER, L"Software\\Studio Arvenna\\Ondavox\\isolation",
                         L"registryProbe", RRF_RT_ANY, nullptr, nullptr, &size);
        QCOMPARE(status, LSTATUS(ERROR_FILE_NOT_FOUND));
#else
        QSKIP("the native store outside Windows is a file, which the first case finds in the "
              "temporary home");
#endif
    }

private:
    const QString home;
};

int main(int argc, char** argv) {
    ondavox::test::TestEnvironment environment;
    QApplication app(argc, argv);
    environment.applyIdentity();
    SettingsIsolationTest test(environment.homePath());
    return QTest::qExec(&test, argc, argv);
}

#include "tst_settingsisolation.moc"
