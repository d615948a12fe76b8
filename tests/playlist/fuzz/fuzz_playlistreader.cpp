// Feeds arbitrary bytes to the playlist reader, as an ".m3u8" and as an ".m3u"
// file, and checks what comes out: every path is a cleaned absolute track path,
// no path twice, and writing the paths and reading them back gives them again.

#include "library/core/supportedtrack.h"
#include "playlist/core/playlistreader.h"
#include "playlist/core/playlistwriter.h"
#include "playlist/core/trackpath.h"
#include "tests/playlist/fuzz/fuzzcheck.h"
#include "tests/support/absolutetestpath.h"

#include <cstddef>
#include <cstdint>
#include <QSet>

namespace {

const QString folder = ondavox::test::absoluteTestPath("/fuzz/lists");

void checkPaths(const PlaylistReadResult& result, int lineCount) {
    FUZZ_CHECK(result.ignored >= 0);
    FUZZ_CHECK(result.paths.size() + result.ignored <= lineCount);
    QSet<QString> seen;
    for (const QString& path : result.paths) {
        FUZZ_CHECK(isAbsoluteTrackPath(path));
        FUZZ_CHECK(cleanTrackPath(path) == path);
        FUZZ_CHECK(isSupportedTrack(path));
        FUZZ_CHECK(!path.contains(QChar(0)));
        FUZZ_CHECK(!path.contains(QLatin1Char('\\')));
        FUZZ_CHECK(!seen.contains(path));
        seen.insert(path);
    }
}

void checkRoundTrip(const QStringList& paths) {
    const QByteArray written = writePlaylist(paths, folder);
    const PlaylistReadResult back = readPlaylist(written, folder, QStringLiteral("m3u8"));
    FUZZ_CHECK(back.status == PlaylistReadResult::Status::Ok);
    FUZZ_CHECK(back.ignored == 0);
    FUZZ_CHECK(back.paths == paths);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray content(reinterpret_cast<const char*>(data), int(size));
    const int lineCount = content.count('\n') + 1;
    for (const char* suffix : {"m3u8", "m3u"}) {
        const PlaylistReadResult result = readPlaylist(content, folder, QLatin1String(suffix));
        if (result.status != PlaylistReadResult::Status::Ok) {
            FUZZ_CHECK(result.paths.isEmpty());
            continue;
        }
        checkPaths(result, lineCount);
        checkRoundTrip(result.paths);
    }
    return 0;
}
