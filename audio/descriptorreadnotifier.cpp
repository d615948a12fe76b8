#include "audio/descriptorreadnotifier.h"

#include <QAbstractEventDispatcher>
#include <QSocketNotifier>

#ifdef ONDAVOX_HAVE_GLIB
#include <glib-unix.h>
#include <glib.h>
#endif

#ifdef ONDAVOX_HAVE_GLIB
// The thread's GLib source for the descriptor. The function may disable or
// drop its notifier; GLib allows a source to be destroyed while it runs.
struct DescriptorReadNotifier::GlibWatch {
    GSource* source = nullptr;

    static gboolean activate(gint, GIOCondition, gpointer notifier) {
        static_cast<DescriptorReadNotifier*>(notifier)->onReadable();
        return G_SOURCE_CONTINUE;
    }

    GlibWatch(int descriptor, DescriptorReadNotifier* notifier) {
        // Readable, or closed or failed: what QSocketNotifier::Read reports too.
        source = g_unix_fd_source_new(
            descriptor, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR));
        g_source_set_callback(source, G_SOURCE_FUNC(&GlibWatch::activate), notifier, nullptr);
        // A source that may not recurse leaves the poll set while it runs and
        // comes back after, and each change wakes the loop once more: two
        // extra passes per activation. Qt's own sources recurse as well.
        g_source_set_can_recurse(source, TRUE);
        // Qt's event dispatcher runs the main thread on the default context
        // and every other thread on the one it made its thread default.
        GMainContext* context = g_main_context_ref_thread_default();
        g_source_attach(source, context);
        g_main_context_unref(context);
    }
    ~GlibWatch() {
        g_source_destroy(source);
        g_source_unref(source);
    }
};

namespace {
bool threadRunsOnGlib(const QObject* object) {
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(object->thread());
    return dispatcher && dispatcher->inherits("QEventDispatcherGlib");
}
} // namespace
#else
struct DescriptorReadNotifier::GlibWatch {};
#endif

DescriptorReadNotifier::DescriptorReadNotifier(int descriptor, std::function<void()> onReadable,
                                               QObject* parent)
    : QObject(parent), onReadable(std::move(onReadable)) {
#ifdef ONDAVOX_HAVE_GLIB
    if (threadRunsOnGlib(this)) {
        glibWatch = new GlibWatch(descriptor, this);
        return;
    }
#endif
    socketNotifier = new QSocketNotifier(descriptor, QSocketNotifier::Read, this);
    connect(socketNotifier, &QSocketNotifier::activated, this, [this] { this->onReadable(); });
}

DescriptorReadNotifier::~DescriptorReadNotifier() { disable(); }

void DescriptorReadNotifier::disable() {
    delete glibWatch;
    glibWatch = nullptr;
    if (socketNotifier)
        socketNotifier->setEnabled(false);
}
