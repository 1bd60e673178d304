#include "handoff/aria2_status_request.h"

#include <nlohmann/json.hpp>

#include "handoff/aria2_answer.h"
#include "handoff/aria2_vocabulary.h"

namespace tessaly {
namespace {

using Json = nlohmann::json;

// Keys a row asks for: its "files" only while the row has no name yet, since
// they hold every address of every file and make most of an answer.
std::string KeysJson(bool withFiles) {
  std::string keys = "[";
  for (const std::string_view key :
       {aria2::kGid, aria2::kStatus, aria2::kTotalLength, aria2::kCompletedLength,
        aria2::kDownloadSpeed, aria2::kErrorMessage, aria2::kFollowedBy})
    keys.append("\"").append(key).append("\",");
  if (withFiles) keys.append("\"").append(aria2::kFiles).append("\",");
  keys.back() = ']';
  return keys;
}

}  // namespace

// [[{"methodName":"aria2.tellStatus","params":[token, gid, keys]}, ...]] for
// asks [first, first + count), written out directly: a refresh of many rows
// built as a tree cost more than its exchange.
std::string StatusCallsJson(const std::vector<Aria2StatusAsk>& asks, std::size_t first,
                            std::size_t count, const std::string& tokenJson) {
  static const std::string kWithFiles = KeysJson(true);
  static const std::string kWithoutFiles = KeysJson(false);
  std::string head = R"({"methodName":")";
  head.append(aria2::kTellStatus).append(R"(","params":[)").append(tokenJson);
  std::string calls = "[[";
  calls.reserve(count * (head.size() + kWithFiles.size() + 24) + 4);
  for (std::size_t i = first; i < first + count; ++i) {
    if (i > first) calls += ',';
    calls.append(head);
    // A gid is hex digits; anything else is escaped as JSON would have it.
    const std::string& gid = asks[i].gid;
    if (IsAria2Gid(gid))
      calls.append("\"").append(gid).append("\"");
    else
      calls.append(Json(gid).dump(-1, ' ', false, Json::error_handler_t::replace));
    calls.append(",").append(asks[i].wantsName ? kWithFiles : kWithoutFiles).append("]}");
  }
  calls += "]]";
  return calls;
}

// How many asks from `first` on go in one exchange: no more than a share of
// aria2's request limit, and few enough that the answer, files and all, stays
// well under the client's own cap.
std::size_t ChunkFrom(const std::vector<Aria2StatusAsk>& asks, std::size_t first,
                      std::size_t tokenBytes) {
  constexpr std::size_t kMostBytes = aria2::kLargestRequest / 2;
  // As many as aria2 keeps results: a thousand rows with their files
  // answer in about a megabyte.
  constexpr std::size_t kMostRows = aria2::kKeptResults;
  constexpr std::size_t kBytesPerCall = 260;  // a call's words and keys, besides gid and token
  std::size_t bytes = 64;
  std::size_t count = 0;
  for (std::size_t i = first; i < asks.size() && count < kMostRows; ++i, ++count) {
    // An odd gid may grow six-fold once escaped.
    const std::size_t call = kBytesPerCall + tokenBytes + 6 * asks[i].gid.size();
    if (count > 0 && bytes + call > kMostBytes) break;
    bytes += call;
  }
  return count;
}

}  // namespace tessaly
