#include "app/core/languagesetup.h"

#include "app/core/italiantranslator.h"

#include <QCoreApplication>
#include <QLibraryInfo>

namespace {

// Where Qt's own catalogues are: on Windows the package ships them in
// "translations" beside the program (the Qt for Windows SDK has none); on
// Linux the system's Qt has them.
QString qtCatalogueFolder() {
#ifdef Q_OS_WIN
    return QCoreApplication::applicationDirPath() + QStringLiteral("/translations");
#else
    return QLibraryInfo::location(QLibraryInfo::TranslationsPath);
#endif
}

} // namespace

bool installInterfaceLanguage(const QString& language, QTranslator& qtTranslator,
                              ItalianTranslator& italianTranslator) {
    if (language != QLatin1String("it"))
        return false;
    if (qtTranslator.load(QStringLiteral("qtbase_it"), qtCatalogueFolder()))
        QCoreApplication::installTranslator(&qtTranslator);
    // Installed last, so it is asked first; Qt's catalogue covers the rest.
    QCoreApplication::installTranslator(&italianTranslator);
    return true;
}
