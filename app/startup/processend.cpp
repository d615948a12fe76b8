/*
 * Flushes the C streams itself before _Exit, which runs no destructors or exit handlers and may
 * leave buffered output unwritten.
 */
#include "app/startup/processend.h"

#include <cstdio>
#include <cstdlib>
#include <QClipboard>
#include <QGuiApplication>

void endProcessAfterClose(int exitCode) {
    if (QClipboard* clipboard = QGuiApplication::clipboard()) {
        if (clipboard->ownsClipboard())
            return;
    }
    std::fflush(nullptr);
    std::_Exit(exitCode);
}
