#include "app/startup/applicationstartup.h"

#include <QApplication>
#include <QIcon>

#ifdef __GLIBC__
#include <malloc.h>
#endif

void ApplicationStartup::prepareProcess() {
#ifdef __GLIBC__
    // No fast bins: glibc merges every chunk waiting in them before it serves
    // a large request, which with a queue of a million entries (many small
    // blocks freed around the growing item list) held the GUI thread for
    // 100 ms and more in one step; the per-thread caches still serve small
    // blocks as fast.
    mallopt(M_MXFAST, 0);
#endif
    // Only the Windows build has a Media Foundation service; elsewhere Qt
    // Multimedia ignores the name and keeps its own default (GStreamer).
    qputenv("QT_MULTIMEDIA_PREFERRED_PLUGINS", "windowsmediafoundation");
    QApplication::setAttribute(Qt::AA_EnableHighDpiScaling, true);
    QApplication::setAttribute(Qt::AA_UseHighDpiPixmaps, true);
    QApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    // The recurrence graph has a native window of its own; its ancestors get
    // one too (for clipping), but their siblings, which never overlap them,
    // stay plain widgets.
    QApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings, true);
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
