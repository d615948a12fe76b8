#pragma once

#include <functional>
#include <QObject>

class QSocketNotifier;

// Calls one function whenever a descriptor is readable, on the thread that
// made it. The capture wakes on its stream's descriptors for every packet, so
// the route there is kept short: where the thread's event loop is GLib's (Qt's
// default on Linux), the descriptor is a GLib source of its own, dispatched
// straight to the function; a QSocketNotifier would take each activation
// through an event sent via QApplication::notify and its filters. Elsewhere it
// is a QSocketNotifier.
class DescriptorReadNotifier : public QObject {
public:
    DescriptorReadNotifier(int descriptor, std::function<void()> onReadable, QObject* parent);
    ~DescriptorReadNotifier() override;

    // No further calls; safe from inside the function itself.
    void disable();

private:
    struct GlibWatch;

    std::function<void()> onReadable;
    GlibWatch* glibWatch = nullptr;
    QSocketNotifier* socketNotifier = nullptr;
};
