#pragma once

#include <QCollator>

// A collator for file and folder names: case-insensitive, with numeric mode so
// that "2" sorts before "10". The C and POSIX locales collate by code point and
// ignore numeric mode, so under them an English (United States) collator stands
// in for the default locale.
QCollator naturalCollator();
