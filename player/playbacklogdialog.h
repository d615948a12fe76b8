#pragma once

#include <functional>
#include <QDialog>

class QPlainTextEdit;

// "Playback diagnostics": a snapshot of the session log that the user can
// refresh, copy and save. The text comes from the supplied function each time.
class PlaybackLogDialog : public QDialog {
public:
    PlaybackLogDialog(std::function<QString()> content, QWidget* parent);

    void refresh();
    void copyAll();
    void saveLog();
    // Writes the current text; on failure shows "Save failed" and returns false.
    bool saveTo(const QString& fileName);
    QString text() const;

private:
    std::function<QString()> content;
    QString snapshot; // the text shown, as computed
    QPlainTextEdit* view = nullptr;
};
