#pragma once
// A download in aria2 as both front ends show it: its state typed where
// aria2's text enters, and its progress decided once.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tessaly {

enum class Aria2State {
  active,
  waiting,
  paused,
  error,
  complete,
  removed,
  missing,     // aria2 knows no such download (errorMessage says why)
  unknown,     // a state this program does not know
  unreadable,  // aria2's answer about this download had no status of its shape
};

// aria2's "status" string; anything else is `unknown`.
Aria2State Aria2StateFrom(std::string_view text);

struct Aria2Status {
  std::string gid;
  Aria2State state = Aria2State::unknown;
  std::uint64_t totalLength = 0;
  std::uint64_t completedLength = 0;
  std::uint64_t downloadSpeed = 0;  // bytes per second
  // The texts below are aria2's, made safe to show (DisplayText).
  std::string errorMessage;
  std::string path;      // where the first file goes, as aria2 reports it
  std::string fileName;  // the last component of that path
  // The downloads aria2 made from this one's result, in its order: a magnet
  // link's metadata download, once complete, is followed by the torrent's.
  std::vector<std::string> followedBy;
};

// A download that no refresh will change: complete, failed or removed, and
// also one aria2 no longer knows or reports in a state this program does not
// know, since asking again would never end.
bool IsFinished(Aria2State state);

// A size in binary units, as download tools show them: "17 B", "532.0 KiB",
// "1.4 MiB", up to TiB.
std::string BinarySizeText(std::uint64_t bytes);

// How much of `total` is done, 0 to 100: 0 when the whole is unknown (0),
// 100 when a daemon reports more done than the whole. Exact for any lengths.
int DownloadPercent(std::uint64_t completed, std::uint64_t total);
// The percentage a front end shows: a completed download is 100.
int ShownPercent(const Aria2Status& status);

}  // namespace tessaly
