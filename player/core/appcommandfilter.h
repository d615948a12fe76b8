#pragma once

#include <QAbstractNativeEventFilter>

class MediaControls;

// The keyboard's media keys on Windows: the system sends them to the focused
// window as WM_APPCOMMAND, which Qt does not act on. Play/pause, next,
// previous and stop press the window's buttons through MediaControls, so a
// disabled button does nothing here either.
class AppCommandFilter : public QAbstractNativeEventFilter {
public:
    // What one media key asks for.
    enum class Action { None, PlayPause, Play, Pause, Stop, Next, Previous };

    explicit AppCommandFilter(MediaControls& controls);

    // The action of a WM_APPCOMMAND command code (GET_APPCOMMAND_LPARAM).
    static Action actionOf(int appCommand);
    // Performs it; false for Action::None.
    static bool perform(Action action, MediaControls& controls);

    bool nativeEventFilter(const QByteArray& eventType, void* message, long* result) override;

private:
    MediaControls& controls;
};
