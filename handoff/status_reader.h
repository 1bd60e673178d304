#pragma once
// Reads aria2's answer to a system.multicall of aria2.tellStatus calls as it
// is scanned, keeping only the strings a row needs. A refresh of many rows
// answers with every file's addresses besides; building that whole tree
// cost more than the exchange itself.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tessaly {

// One member of an object, as the answer gave it.
struct RawMember {
  bool present = false;
  bool isString = false;
  std::string text;  // when it is a string

  // Its text, or "" when it is missing or no string.
  const std::string& TextOr() const;
};

// One call's answer: `[status]` or, when that call failed, `{code, message}`.
// Of a status's "followedBy", the gids kept; the rest are passed over.
inline constexpr std::size_t kMostFollowers = 64;

struct RawCall {
  enum class Shape { status, failure, malformed };
  Shape shape = Shape::malformed;
  RawMember message;  // failure
  RawMember gid, status, totalLength, completedLength, downloadSpeed, errorMessage;
  bool hasFirstFile = false;  // "files" is an array whose first item is an object
  RawMember firstPath;
  std::vector<std::string> followedBy;  // its strings, in order
};

struct RawMulticall {
  bool json = false;  // one JSON object, within the size and nesting bounds
  RawMember error;    // the top level's "error"; `errorMessage` its "message"
  bool errorIsObject = false;
  RawMember errorMessage;
  bool hasResult = false;
  bool resultIsArray = false;
  std::size_t resultSize = 0;
  std::vector<RawCall> calls;  // at most the number expected; the rest only counted
};

// `expected` calls are kept; a deeper nesting than `deepestNesting` or a
// longer body than `largestBody` reads as no JSON.
RawMulticall ReadMulticallStatuses(std::string_view body, std::size_t expected, int deepestNesting,
                                   std::size_t largestBody);

}  // namespace tessaly
