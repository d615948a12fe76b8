/*
 * Makes one blocking call to the program that owns the player's service name on the session bus,
 * and counts only a normal reply as a hand-over.
 */
#include "app/sessionbus/runninginstance.h"

#include "player/mpris/mprisnames.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

namespace {

constexpr int AnswerTimeoutMs = 10000;

} // namespace

bool handToRunningInstance(const QStringList& paths) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface() ||
        !bus.interface()->isServiceRegistered(mpris::ServiceName).value())
        return false;
    QDBusMessage call =
        paths.isEmpty()
            ? QDBusMessage::createMethodCall(mpris::ServiceName, mpris::ObjectPath,
                                             mpris::RootInterface, QStringLiteral("Raise"))
            : QDBusMessage::createMethodCall(mpris::ServiceName, mpris::ObjectPath,
                                             mpris::OpenFilesInterface, QStringLiteral("Open"));
    if (!paths.isEmpty())
        call << paths;
    // An error reply or ten seconds without an answer gives another message type, so the result is
    // false and main goes on to open its own window.
    return bus.call(call, QDBus::Block, AnswerTimeoutMs).type() == QDBusMessage::ReplyMessage;
}
