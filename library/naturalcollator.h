#pragma once

#include <QCollator>

// A collator that orders names as a person reads them: digit runs by their
// numeric value ("2" before "10") and letter case ignored. Under the C or
// POSIX locale Qt's collator silently ignores numeric mode, so that locale is
// replaced by one that supports it.
QCollator naturalCollator();
