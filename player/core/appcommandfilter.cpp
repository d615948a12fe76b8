#include "player/core/appcommandfilter.h"

#include "player/core/mediacontrols.h"

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

// The command codes of winuser.h, so the mapping is the same on every build.
constexpr int MediaNextTrack = 11;
constexpr int MediaPreviousTrack = 12;
constexpr int MediaStop = 13;
constexpr int MediaPlayPause = 14;
constexpr int MediaPlay = 46;
constexpr int MediaPause = 47;
constexpr unsigned WindowsAppCommandMessage = 0x0319; // WM_APPCOMMAND
// GET_APPCOMMAND_LPARAM: the command is the high word without the device bits.
constexpr unsigned DeviceBitsMask = 0xF000;

} // namespace

AppCommandFilter::AppCommandFilter(MediaControls& controls) : controls(controls) {}

AppCommandFilter::Action AppCommandFilter::actionOf(int appCommand) {
    switch (appCommand) {
    case MediaPlayPause: return Action::PlayPause;
    case MediaPlay: return Action::Play;
    case MediaPause: return Action::Pause;
    case MediaStop: return Action::Stop;
    case MediaNextTrack: return Action::Next;
    case MediaPreviousTrack: return Action::Previous;
    default: return Action::None;
    }
}

bool AppCommandFilter::perform(Action action, MediaControls& controls) {
    switch (action) {
    case Action::PlayPause: controls.playPause(); return true;
    case Action::Play: controls.play(); return true;
    case Action::Pause: controls.pause(); return true;
    case Action::Stop: controls.stop(); return true;
    case Action::Next: controls.next(); return true;
    case Action::Previous: controls.previous(); return true;
    case Action::None: break;
    }
    return false;
}

bool AppCommandFilter::nativeEventFilter(const QByteArray& eventType, void* message,
                                         long* result) {
#ifdef Q_OS_WIN
    if (eventType != "windows_generic_MSG")
        return false;
    const MSG* msg = static_cast<const MSG*>(message);
    if (msg->message != WindowsAppCommandMessage)
        return false;
    const auto high = static_cast<unsigned>(HIWORD(static_cast<DWORD>(msg->lParam)));
    const int command = static_cast<int>(high & ~DeviceBitsMask);
    if (!perform(actionOf(command), controls))
        return false; // other commands (volume, browser keys) go on to the system
    // A handled WM_APPCOMMAND answers TRUE, so the system does not pass it on.
    if (result)
        *result = TRUE;
    return true;
#else
    Q_UNUSED(eventType)
    Q_UNUSED(message)
    Q_UNUSED(result)
    return false;
#endif
}
