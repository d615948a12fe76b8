#pragma once

#include <QString>

class QTranslator;
class ItalianTranslator;

// Installs the translators for the stored interface language. Only the exact
// value "it" selects Italian: Qt's own catalogue (when it can be loaded) and
// then the program's dictionary, which Qt consults first. Returns whether the
// Italian interface was installed.
bool installInterfaceLanguage(const QString& language, QTranslator& qtTranslator,
                              ItalianTranslator& italianTranslator);
