/*
 * Loads and installs the translators in the order that settles which one Qt asks first. Qt keeps
 * only their addresses, so the caller's two objects must live as long as the interface needs its
 * texts.
 */
#include "app/languagesetup.h"

#include "app/italiantranslator.h"

#include <QCoreApplication>
#include <QLibraryInfo>

bool installInterfaceLanguage(const QString& language, QTranslator& qtTranslator,
                              ItalianTranslator& italianTranslator) {
    if (language != QLatin1String("it"))
        return false;
    if (qtTranslator.load(QStringLiteral("qtbase_it"),
                          QLibraryInfo::location(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&qtTranslator);
    // Installed last, so it is asked first; Qt's catalogue covers the rest.
    QCoreApplication::installTranslator(&italianTranslator);
    return true;
}
