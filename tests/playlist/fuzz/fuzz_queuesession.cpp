// Feeds arbitrary bytes to the queue session reader and checks that every
// restored track is a cleaned absolute track path and that writing the session
// and reading it back gives the same tracks and current track.

#include "library/core/supportedtrack.h"
#include "playlist/core/queuesession.h"
#include "playlist/core/trackpath.h"
#include "tests/playlist/fuzz/fuzzcheck.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray content(reinterpret_cast<const char*>(data), int(size));
    const QueueSession session = readQueueSession(content);
    if (!session.valid) {
        FUZZ_CHECK(session.tracks.isEmpty());
        return 0;
    }
    for (const QString& path : session.tracks) {
        FUZZ_CHECK(isAbsoluteTrackPath(path));
        FUZZ_CHECK(cleanTrackPath(path) == path);
        FUZZ_CHECK(isSupportedTrack(path));
        FUZZ_CHECK(!path.contains(QChar(0)));
    }
    const QueueSession back = readQueueSession(writeQueueSession(session.tracks, session.current));
    FUZZ_CHECK(back.valid);
    FUZZ_CHECK(back.tracks == session.tracks);
    FUZZ_CHECK(back.current == session.current);
    return 0;
}
