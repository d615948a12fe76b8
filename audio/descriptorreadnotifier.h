#pragma once

#include <functional>
#include <QSocketNotifier>

// A read notifier that hands each activation straight to one function. The
// capture wakes on its stream's descriptors for every packet; a plain
// QSocketNotifier emits two signals per activation (with a guard against its
// own deletion) to reach the same function.
class DescriptorReadNotifier : public QSocketNotifier {
public:
    DescriptorReadNotifier(int descriptor, std::function<void()> onReadable, QObject* parent);

protected:
    bool event(QEvent* event) override;

private:
    std::function<void()> onReadable;
};
