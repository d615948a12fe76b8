#include "app/startup/applicationstartup.h"

#include <QApplication>
#include <QIcon>
#include <QThread>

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
    limitSoftwareRasterizerThreads();
}

void ApplicationStartup::limitSoftwareRasterizerThreads() {
    // Mesa's software rasteriser (llvmpipe, also the opengl32sw.dll Qt falls
    // back to on Windows) starts one worker thread per processor and splits
    // every frame between them. The recurrence graph's frames are small: with
    // 15 workers the turning graph took a quarter more processor time than
    // with two, for the same frames. Fewer than two lose frames once the view
    // is large (25 instead of 31 a second at 1920 x 1080). Only llvmpipe
    // reads the variable, once, when the driver loads; a value the user set
    // is kept, and with two processors or fewer the driver's own count is no
    // larger.
    if (qEnvironmentVariableIsSet(softwareRasterizerThreadsVariable))
        return;
    if (QThread::idealThreadCount() > softwareRasterizerThreads)
        qputenv(softwareRasterizerThreadsVariable,
                QByteArray::number(softwareRasterizerThreads));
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
