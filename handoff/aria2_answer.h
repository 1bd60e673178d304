#pragma once
// Reading one raw JSON-RPC answer body of aria2, without any network: what
// the client makes of every answer, and what the fuzz target drives. Every
// text in a result is masked of the secrets first, then made safe to show.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "handoff/aria2_status.h"

namespace tessaly {

enum class Aria2Reply {
  result,      // a result of the shape the call gives
  refused,     // an error saying the secret is wrong ("Unauthorized")
  error,       // another error; `message` holds aria2's words
  notJsonRpc,  // no JSON (or too large, too deep), or neither result nor error
  unexpected,  // a result of another shape
};

template <typename T>
struct Aria2Parsed {
  Aria2Reply reply = Aria2Reply::notJsonRpc;
  std::optional<T> value;  // set exactly when `reply` is `result`
  std::string message;     // for `error`: aria2's words, possibly empty
};

// system.multicall of aria2.tellStatus, one call per gid in this order. A
// call that aria2 answers with an error becomes a status in state `missing`.
Aria2Parsed<std::vector<Aria2Status>> ParseTellStatusAnswer(
    std::string_view body, const std::vector<std::string>& gids,
    const std::vector<std::string>& secrets);
// What one call inside a batch answers.
enum class Aria2ItemShape {
  gid,  // aria2.pause, unpause, remove
  ok,   // aria2.removeDownloadResult
};
// system.multicall of calls on one download each, in the order `shapes`
// gives. Each call's own error or odd answer stays its own (`error` with
// aria2's words, `unexpected`); only a refused secret or an answer that is no
// list of as many calls fails the whole.
Aria2Parsed<std::vector<Aria2Parsed<std::string>>> ParseBatchAnswer(
    std::string_view body, const std::vector<Aria2ItemShape>& shapes,
    const std::vector<std::string>& secrets);
// aria2.addUri: a gid.
Aria2Parsed<std::string> ParseGidAnswer(std::string_view body,
                                        const std::vector<std::string>& secrets);
// aria2.getVersion: the version ("unknown" when aria2 leaves it out).
Aria2Parsed<std::string> ParseVersionAnswer(std::string_view body,
                                            const std::vector<std::string>& secrets);

// A download id as aria2 makes them: 1 to 16 hex digits.
bool IsAria2Gid(std::string_view text);

}  // namespace tessaly
