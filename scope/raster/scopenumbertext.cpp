/*
 * Formats a number, then looks for a sign left on a rounded zero.
 */
#include "scope/raster/scopenumbertext.h"

QString ScopeNumberText::fixed(double value, int decimals) {
    QString text = QString::number(value, 'f', decimals);
    if (!text.startsWith(QLatin1Char('-')))
        return text;
    for (int i = 1; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('0') && c != QLatin1Char('.'))
            return text;
    }
    // -0.04 with one decimal becomes 0.0.
    return text.mid(1);
}
