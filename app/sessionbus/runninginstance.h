#pragma once

#include <QStringList>

// Hands a start's files to an Ondavox that is running already on the session
// bus, which queues them and raises its window (with no files it only raises
// the window). Returns true when the running program took them, so this start
// has nothing left to do; false when none runs or it does not answer.
bool handToRunningInstance(const QStringList& paths);
