#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QStringList>

#include <functional>

// One Ondavox per user on Windows, where there is no session bus: the first
// start holds a lock file and listens on a local socket (a named pipe); a later
// start hands its files over that socket and exits. "Open with" on several
// files starts one process per file at the same moment, so a start that finds
// the lock held but nobody listening yet keeps trying until the first one
// listens (or the lock is gone, and it becomes the first itself).
class LocalInstanceHandOff {
public:
    // Paths received by the running program; an empty list only raises it.
    using Receiver = std::function<void(const QStringList& paths)>;

    // name: the socket's name; lockPath: where the lock file lies (per user).
    LocalInstanceHandOff(const QString& name, const QString& lockPath);
    ~LocalInstanceHandOff();
    LocalInstanceHandOff(const LocalInstanceHandOff&) = delete;
    LocalInstanceHandOff& operator=(const LocalInstanceHandOff&) = delete;

    // The name and lock the program uses for the user running it.
    static QString defaultName();
    static QString defaultLockPath();

    // True when a running program took the paths: this start has nothing left
    // to do. False when this start is the first one and holds the lock now.
    bool handOver(const QStringList& paths);
    // Starts listening; each start handed over calls receiver on the event loop.
    bool serve(Receiver receiver);

private:
    bool sendTo(const QStringList& paths) const;
    void readFrom(QLocalSocket* socket);

    QString name;
    QLockFile lock;
    QLocalServer server;
    Receiver receiver;
};
