#pragma once

#include <Qt>

// Data roles of library tree items and queue entries.
enum ItemRole : int {
    PathRole = Qt::UserRole,             // absolute track or folder path
    IsFolderRole = Qt::UserRole + 1,     // library items: folder or root
    RelativePathRole = Qt::UserRole + 2, // library items: path below the root
};
