#include "app/italiantranslator.h"
#include "ui/mainwindow.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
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
    if (language == QLatin1String("it")) {
        if (qtTranslator.load(QStringLiteral("qtbase_it"),
                              QLibraryInfo::location(QLibraryInfo::TranslationsPath)))
            QCoreApplication::installTranslator(&qtTranslator);
        // Installed last, so it is asked first; Qt's catalogue covers the rest.
        QCoreApplication::installTranslator(&italianTranslator);
    }

    int exitCode = 0;
    {
        MainWindow window;
        window.show();
        exitCode = QApplication::exec();
    }
    return exitCode;
}
