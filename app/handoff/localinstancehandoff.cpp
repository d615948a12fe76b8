#include "app/handoff/localinstancehandoff.h"

#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalSocket>
#include <QThread>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

// A start waits this long for the first one to listen; it is starting up too.
constexpr int StartupWaitMs = 15000;
constexpr int RetryPauseMs = 100;
constexpr int ConnectTimeoutMs = 1000;
constexpr int AnswerTimeoutMs = 10000;
// Tells a hand-off from anything else that opens the pipe.
constexpr quint32 HandOffMagic = 0x4f4e4431; // "OND1"
constexpr char Taken = 'T';
// Far more paths than a command line holds.
constexpr qint64 MaxMessageBytes = 4 * 1024 * 1024;

QString userName() {
    QString user = qEnvironmentVariable("USERNAME");
    if (user.isEmpty())
        user = qEnvironmentVariable("USER");
    return user;
}

} // namespace

LocalInstanceHandOff::LocalInstanceHandOff(const QString& name, const QString& lockPath)
    : name(name), lock(lockPath) {
    // A lock left by a program that crashed is taken over at once.
    lock.setStaleLockTime(0);
}

LocalInstanceHandOff::~LocalInstanceHandOff() {
    server.close();
}

QString LocalInstanceHandOff::defaultName() {
    return QStringLiteral("com.studioarvenna.Ondavox-") + userName();
}

QString LocalInstanceHandOff::defaultLockPath() {
    // The temporary folder is the user's own on Windows.
    return QDir::tempPath() + QStringLiteral("/com.studioarvenna.Ondavox-") + userName() +
           QStringLiteral(".lock");
}

bool LocalInstanceHandOff::handOver(const QStringList& paths) {
    QDeadlineTimer deadline(StartupWaitMs);
    for (;;) {
        if (sendTo(paths))
            return true;
        if (lock.tryLock(0))
            return false;
        if (deadline.hasExpired())
            break;
        QThread::msleep(RetryPauseMs);
    }
    // The lock's holder never answered: this start opens its own window, as
    // a program without the hand-off would, rather than none at all.
    return false;
}

bool LocalInstanceHandOff::sendTo(const QStringList& paths) const {
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(ConnectTimeoutMs))
        return false;
#ifdef Q_OS_WIN
    // Windows lets a program bring its window to the front only when the one
    // in front allows it: this start, which the user just made, does.
    AllowSetForegroundWindow(ASFW_ANY);
#endif
    QByteArray message;
    QDataStream out(&message, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_5_15);
    out << HandOffMagic << paths;
    socket.write(message);
    if (!socket.waitForBytesWritten(AnswerTimeoutMs))
        return false;
    // The answer comes once the running program has the paths in hand.
    while (socket.bytesAvailable() < 1) {
        if (!socket.waitForReadyRead(AnswerTimeoutMs))
            return false;
    }
    char answer = 0;
    return socket.getChar(&answer) && answer == Taken;
}

bool LocalInstanceHandOff::serve(Receiver receiver) {
    this->receiver = std::move(receiver);
    server.setSocketOptions(QLocalServer::UserAccessOption);
    // A pipe of this name left by nobody (the lock is ours) is taken over.
    QLocalServer::removeServer(name);
    QObject::connect(&server, &QLocalServer::newConnection, [this] {
        while (QLocalSocket* socket = server.nextPendingConnection()) {
            QObject::connect(socket, &QLocalSocket::readyRead, [this, socket] { readFrom(socket); });
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            readFrom(socket);
        }
    });
    return server.listen(name);
}

void LocalInstanceHandOff::readFrom(QLocalSocket* socket) {
    QDataStream in(socket);
    in.setVersion(QDataStream::Qt_5_15);
    in.startTransaction();
    quint32 magic = 0;
    in >> magic;
    if (in.status() == QDataStream::ReadPastEnd) {
        in.rollbackTransaction();
        return; // the rest of the message is still on its way
    }
    if (magic != HandOffMagic || socket->bytesAvailable() > MaxMessageBytes) {
        in.abortTransaction();
        socket->abort();
        return;
    }
    QStringList paths;
    in >> paths;
    if (!in.commitTransaction())
        return;
    socket->putChar(Taken);
    socket->flush();
    if (receiver)
        receiver(paths);
}
