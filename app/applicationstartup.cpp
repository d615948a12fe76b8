#include "app/applicationstartup.h"

#include <QApplication>
#include <QIcon>

void ApplicationStartup::prepareProcess() {
    // Only the Windows build has a Media Foundation service; elsewhere Qt
    // Multimedia ignores the name and keeps its own default (GStreamer).
    qputenv("QT_MULTIMEDIA_PREFERRED_PLUGINS", "windowsmediafoundation");
    QApplication::setAttribute(Qt::AA_EnableHighDpiScaling, true);
    QApplication::setAttribute(Qt::AA_UseHighDpiPixmaps, true);
    QApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
}

void ApplicationStartup::configureApplication() {
    QApplication::setStyle(QStringLiteral("Fusion"));
    setIdentity();
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/ondavox.png")));
}

void ApplicationStartup::setIdentity() {
    QCoreApplication::setOrganizationName(QStringLiteral("Studio Arvenna"));
    QCoreApplication::setApplicationName(QStringLiteral("Ondavox"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ONDAVOX_VERSION_TEXT));
}
