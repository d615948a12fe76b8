#pragma once

class QDropEvent;

// Accepts a drag or drop that carries files (a URL list) as a copy, and tells
// whether it did. Never a move: a file manager deletes the source of a move.
bool acceptFileDrop(QDropEvent* event);
