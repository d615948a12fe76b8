#pragma once

#include <QApplication>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// Starts a benchmark the way app/main.cpp starts the program (the same process
// settings before the application object, the same style and identity after
// it), with the user's settings, data and saved queue kept out: HOME and the
// XDG folders point into a temporary home removed at the end, and
// QStandardPaths is in test mode.
class BenchStartup {
public:
    BenchStartup(int& argc, char** argv);

    QApplication& application() { return *app; }
    // The temporary home, for the files a benchmark makes.
    QString homePath() const { return home.path(); }

    // The variables that keep a child process's settings and data in home
    // (for a benchmark that starts the program itself).
    static QProcessEnvironment isolatedEnvironment(const QString& homePath);

private:
    // Declared first, so removed after the application, which may write to it.
    QTemporaryDir home;
    std::unique_ptr<QApplication> app;
};
