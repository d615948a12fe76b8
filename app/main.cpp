#include "app/italiantranslator.h"
#include "app/languagesetup.h"
#include "app/processend.h"
#include "ui/mainwindow.h"

#include <QApplication>
#include <QIcon>
#include <QSettings>
#include <QTranslator>

int main(int argc, char** argv) {
    // Only the Windows build has a Media Foundation service; elsewhere Qt
    // Multimedia ignores the name and keeps its own default (GStreamer).
    qputenv("QT_MULTIMEDIA_PREFERRED_PLUGINS", "windowsmediafoundation");
    QApplication::setAttribute(Qt::AA_EnableHighDpiScaling, true);
    QApplication::setAttribute(Qt::AA_UseHighDpiPixmaps, true);
    QApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);

    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    QCoreApplication::setOrganizationName(QStringLiteral("Studio Arvenna"));
    QCoreApplication::setApplicationName(QStringLiteral("Ondavox"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0.0"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/ondavox.png")));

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
        // The close sequence has written everything the program keeps.
        endProcessAfterClose(exitCode);
    }
    return exitCode;
}
