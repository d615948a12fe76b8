#pragma once

#include <QLatin1String>

// The names under which the running program is found on the session bus: the
// freedesktop media player interfaces, and the program's own interface through
// which a second start hands its files over.
namespace mpris {

inline const QLatin1String ServiceName("org.mpris.MediaPlayer2.ondavox");
inline const QLatin1String ObjectPath("/org/mpris/MediaPlayer2");
inline const QLatin1String RootInterface("org.mpris.MediaPlayer2");
inline const QLatin1String PlayerInterface("org.mpris.MediaPlayer2.Player");
inline const QLatin1String OpenFilesInterface("com.studioarvenna.Ondavox");
inline const QLatin1String DesktopEntry("com.studioarvenna.Ondavox");
inline const QLatin1String NoTrack("/org/mpris/MediaPlayer2/TrackList/NoTrack");

} // namespace mpris
