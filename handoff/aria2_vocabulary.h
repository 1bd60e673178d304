#pragma once
// aria2's words on the wire, each named once: the methods called, the keys of
// a download's status, the states, the announcements its WebSocket sends, and
// the options every hand-off carries. The request writer, the answer readers
// and the states all take them from here.

#include <string_view>
#include <utility>

namespace tessaly::aria2 {

// Methods.
inline constexpr std::string_view kAddUri = "aria2.addUri";
inline constexpr std::string_view kTellStatus = "aria2.tellStatus";
inline constexpr std::string_view kMulticall = "system.multicall";
inline constexpr std::string_view kGetVersion = "aria2.getVersion";
inline constexpr std::string_view kPause = "aria2.pause";
inline constexpr std::string_view kUnpause = "aria2.unpause";
inline constexpr std::string_view kRemove = "aria2.remove";
inline constexpr std::string_view kRemoveDownloadResult = "aria2.removeDownloadResult";

// Keys of a download's status (aria2.tellStatus).
inline constexpr std::string_view kGid = "gid";
inline constexpr std::string_view kStatus = "status";
inline constexpr std::string_view kTotalLength = "totalLength";
inline constexpr std::string_view kCompletedLength = "completedLength";
inline constexpr std::string_view kDownloadSpeed = "downloadSpeed";
inline constexpr std::string_view kErrorMessage = "errorMessage";
inline constexpr std::string_view kFiles = "files";
inline constexpr std::string_view kPath = "path";  // of one of the files
// The gids of the downloads aria2 made from this one's result: a magnet
// link's metadata download is followed by the torrent's.
inline constexpr std::string_view kFollowedBy = "followedBy";

// The answer of a call aria2 refuses for a wrong secret.
inline constexpr std::string_view kUnauthorized = "Unauthorized";

// The states "status" takes.
inline constexpr std::string_view kActive = "active";
inline constexpr std::string_view kWaiting = "waiting";
inline constexpr std::string_view kPaused = "paused";
inline constexpr std::string_view kError = "error";
inline constexpr std::string_view kComplete = "complete";
inline constexpr std::string_view kRemoved = "removed";

// Announcements over the WebSocket: {"method": ..., "params": [{"gid": ...}]}.
inline constexpr std::string_view kOnDownloadComplete = "aria2.onDownloadComplete";
inline constexpr std::string_view kOnDownloadError = "aria2.onDownloadError";
inline constexpr std::string_view kOnDownloadStop = "aria2.onDownloadStop";
inline constexpr std::string_view kOnBtDownloadComplete = "aria2.onBtDownloadComplete";

// A served metalink or torrent would send aria2, Cookie line and all, to
// hosts and names of the server's choosing: every hand-off, over RPC or as a
// command line, turns both off.
inline constexpr std::pair<std::string_view, std::string_view> kNoFollowing[] = {
    {"follow-metalink", "false"},
    {"follow-torrent", "false"},
};

// What aria2 takes by default, and so what a client must stay within.
inline constexpr std::size_t kLargestRequest = 2 << 20;  // rpc-max-request-size
inline constexpr std::size_t kKeptResults = 1000;        // max-download-result

}  // namespace tessaly::aria2
