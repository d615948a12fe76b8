#pragma once

#include <QString>

// Number formatting for the texts the views paint.
class ScopeNumberText {
public:
    // Fixed-point text with the given decimals. A value that rounds to zero
    // prints without a sign: a full-scale tone reads a hair below 0 dBFS,
    // and "-0.0" would look like a fault.
    static QString fixed(double value, int decimals);
};
