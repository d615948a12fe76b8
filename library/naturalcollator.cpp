#include "library/naturalcollator.h"

#include <QLocale>

QCollator naturalCollator() {
    QLocale locale;
    // The C locale collates by code point and has no numeric mode; sessions
    // that run under LANG=C.UTF-8 would otherwise see "10" sort before "2".
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::English, QLocale::UnitedStates);
    QCollator collator(locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(true);
    return collator;
}
