/*
 * Cuts a page down to one platform by text replacement: the other platform's sections go with
 * their content, then the markers of its own sections go and their content stays.
 */
#include "ui/core/platformsections.h"

#include <QRegularExpression>

namespace {

QString sectionPattern(const QString& name) {
    // The lazy .*? stops at the nearest closing marker; a greedy match would also swallow shared
    // text between two sections of the same platform.
    return QStringLiteral("<!--%1-->.*?<!--/%1-->").arg(name);
}

} // namespace

PlatformSections::Platform PlatformSections::current() {
#ifdef Q_OS_WIN
    return Platform::Windows;
#else
    return Platform::Linux;
#endif
}

QString PlatformSections::keep(const QString& html, Platform platform) {
    const QString other = platform == Platform::Windows ? QStringLiteral("linux")
                                                        : QStringLiteral("windows");
    const QString own = platform == Platform::Windows ? QStringLiteral("windows")
                                                      : QStringLiteral("linux");
    QString kept = html;
    kept.remove(QRegularExpression(sectionPattern(other),
                                   QRegularExpression::DotMatchesEverythingOption));
    kept.remove(QStringLiteral("<!--%1-->").arg(own));
    kept.remove(QStringLiteral("<!--/%1-->").arg(own));
    return kept;
}
