#pragma once

#include <QString>

// Tells whether the user may read a file the directory walk listed: the same
// answer as QFileInfo::isReadable(), which on Unix is access(path, R_OK).
//
// Asking access() with the whole path makes the kernel resolve every folder of
// it again for each file, which is most of the cost of a walk over a large
// collection. The walk lists a folder's files one after another, so this keeps
// the last folder open and asks relative to it (faccessat), which resolves one
// name. Elsewhere it asks QFileInfo.
class ReadableFileCheck {
public:
    ReadableFileCheck() = default;
    ~ReadableFileCheck();
    ReadableFileCheck(const ReadableFileCheck&) = delete;
    ReadableFileCheck& operator=(const ReadableFileCheck&) = delete;

    // `path` is an absolute, "/"-separated file path.
    bool isReadable(const QString& path);
    // Closes the folder kept open (for the end of a walk).
    void reset();

private:
    QString folder; // the folder `folderHandle` refers to
    int folderHandle = -1;
};
