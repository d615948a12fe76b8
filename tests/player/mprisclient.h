/*
 * Sends method calls to the program's MPRIS object over the session bus and records the signals it
 * emits. Calls, property reads and property writes all go out through call(), which returns a
 * reply or an error after a bounded wait. Signals reach the two slots only while an event loop
 * runs, so a test waits for them, and empties the lists to limit a check to what comes later.
 */
#pragma once

#include "player/mpris/mprisnames.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QtTest>

// A client of the program's media controls on a bus connection of its own, as
// a desktop's media applet is. The program answers on the same thread, so
// every call waits with the event loop running.
class MprisClient : public QObject {
    Q_OBJECT

public:
    MprisClient()
        : bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                            QStringLiteral("mpris-test-client"))) {
        // The slot's parameters mirror the signal's D-Bus types: a string, a string-to-variant map
        // and a string list. QtDBus refuses a slot that does not fit, and `changes` would then
        // stay empty.
        bus.connect(mpris::ServiceName, mpris::ObjectPath,
                    QStringLiteral("org.freedesktop.DBus.Properties"),
                    QStringLiteral("PropertiesChanged"), this,
                    SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
        bus.connect(mpris::ServiceName, mpris::ObjectPath, mpris::PlayerInterface,
                    QStringLiteral("Seeked"), this, SLOT(seeked(qlonglong)));
    }
    ~MprisClient() override { QDBusConnection::disconnectFromBus(bus.name()); }

    bool isConnected() const { return bus.isConnected(); }
    bool seesService() const {
        return bus.interface()->isServiceRegistered(mpris::ServiceName).value();
    }

    QDBusMessage call(const QString& interface, const QString& method,
                      const QVariantList& arguments = {}) {
        QDBusMessage message = QDBusMessage::createMethodCall(mpris::ServiceName,
                                                              mpris::ObjectPath, interface, method);
        message.setArguments(arguments);
        QDBusPendingCall pending = bus.asyncCall(message, 20000);
        // The bus timeout and this wait are both 20 seconds; whichever ends first, the caller gets
        // an error message and not a hang.
        if (!QTest::qWaitFor([&] { return pending.isFinished(); }, 20000))
            return QDBusMessage::createError(QDBusError::Timeout, QStringLiteral("no answer"));
        return pending.reply();
    }
    QDBusMessage player(const QString& method, const QVariantList& arguments = {}) {
        return call(mpris::PlayerInterface, method, arguments);
    }

    QVariant property(const QString& interface, const QString& name) {
        const QDBusMessage reply = call(QStringLiteral("org.freedesktop.DBus.Properties"),
                                        QStringLiteral("Get"), {interface, name});
        // An error becomes an invalid QVariant, which callers see as "", 0 or false.
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return {};
        return reply.arguments().first().value<QDBusVariant>().variant();
    }
    QVariant playerProperty(const QString& name) { return property(mpris::PlayerInterface, name); }
    // The map arrives still packed as a QDBusArgument, which qdbus_cast unpacks; QVariant::toMap()
    // would give an empty map.
    QVariantMap metadata() { return qdbus_cast<QVariantMap>(playerProperty("Metadata")); }
    bool setPlayerProperty(const QString& name, const QVariant& value) {
        // True means a reply without error, not that the value was taken as given: a Volume of 7.5
        // returns true and then reads 1.0.
        return call(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"),
                    {QString(mpris::PlayerInterface), name,
                     QVariant::fromValue(QDBusVariant(value))})
                   .type() == QDBusMessage::ReplyMessage;
    }

    // Every property the program announced as changed, newest value last.
    QList<QVariantMap> changes;
    QList<qlonglong> seeks;

    // Looks through the whole history since the last clear, so a value that was soon replaced
    // still counts.
    bool announced(const QString& name, const QVariant& value) const {
        for (const QVariantMap& change : changes) {
            if (change.contains(name) && change.value(name) == value)
                return true;
        }
        return false;
    }

public slots:
    void propertiesChanged(const QString& interface, const QVariantMap& changed,
                           const QStringList&) {
        if (interface == mpris::PlayerInterface)
            changes.append(changed);
    }
    void seeked(qlonglong position) { seeks.append(position); }

private:
    QDBusConnection bus;
};
