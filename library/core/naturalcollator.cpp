/*
 * Builds a new collator on each call, settling the locale first because the collator is
 * constructed from it.
 */
#include "library/core/naturalcollator.h"

#include <QLocale>

QCollator naturalCollator() {
    QLocale locale;
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::English, QLocale::UnitedStates);
    QCollator collator(locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(true);
    return collator;
}
