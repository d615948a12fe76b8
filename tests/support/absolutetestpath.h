#pragma once

#include <QString>

namespace ondavox::test {

// The tests write absolute paths as "/music/a.mp3". On Windows such a path has
// no drive and is not absolute, so it gets one: "C:/music/a.mp3".
inline QString absoluteTestPath(const QString& rooted) {
#ifdef Q_OS_WIN
    return QStringLiteral("C:") + rooted;
#else
    return rooted;
#endif
}

} // namespace ondavox::test
