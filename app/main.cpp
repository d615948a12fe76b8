#include "app/applicationstartup.h"
#include "app/italiantranslator.h"
#include "app/languagesetup.h"
#include "ui/mainwindow.h"

#include <QApplication>
#include <QSettings>
#include <QTranslator>

int main(int argc, char** argv) {
    ApplicationStartup::prepareProcess();
    QApplication app(argc, argv);
    ApplicationStartup::configureApplication();

    QTranslator qtTranslator;
    ItalianTranslator italianTranslator;
    const QString language =
        QSettings().value(QStringLiteral("ui/language"), QStringLiteral("en")).toString();
    installInterfaceLanguage(language, qtTranslator, italianTranslator);

    int exitCode = 0;
    {
        MainWindow window;
        window.show();
        exitCode = QApplication::exec();
    }
    return exitCode;
}
