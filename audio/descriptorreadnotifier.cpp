#include "audio/descriptorreadnotifier.h"

#include <QEvent>

DescriptorReadNotifier::DescriptorReadNotifier(int descriptor, std::function<void()> onReadable,
                                               QObject* parent)
    : QSocketNotifier(descriptor, QSocketNotifier::Read, parent),
      onReadable(std::move(onReadable)) {}

bool DescriptorReadNotifier::event(QEvent* event) {
    if (event->type() != QEvent::SockAct)
        return QSocketNotifier::event(event);
    // The function may drop this notifier; it is then deleted later, not now.
    onReadable();
    return true;
}
