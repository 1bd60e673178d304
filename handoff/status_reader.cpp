#include "handoff/status_reader.h"

#include <nlohmann/json.hpp>

#include "handoff/aria2_vocabulary.h"

namespace tessaly {
namespace {

using Json = nlohmann::json;

// What a value is to the reader, by where it stands.
enum class Role {
  ignored,
  top,          // the answer object
  topError,     // its "error"
  result,       // its "result"
  callArray,    // one call's answer: [status]
  callFailure,  // one call's answer: {code, message}
  status,       // the status object
  files,        // the status's "files"
  firstFile,    // their first item
  followedBy,   // the status's "followedBy"
};

struct Frame {
  Role role;
  bool isArray;
  std::size_t count = 0;  // items so far, for arrays
  std::string key;        // the member being read, for objects
};

// nlohmann's SAX interface: each event places one value by the frame it is in.
class Reader {
 public:
  Reader(RawMulticall& out, std::size_t expected, int deepestNesting)
      : out_(out), expected_(expected), deepest_(deepestNesting) {}

  bool null() { return Scalar(nullptr); }
  bool boolean(bool) { return Scalar(nullptr); }
  bool number_integer(Json::number_integer_t) { return Scalar(nullptr); }
  bool number_unsigned(Json::number_unsigned_t) { return Scalar(nullptr); }
  bool number_float(Json::number_float_t, const Json::string_t&) { return Scalar(nullptr); }
  bool binary(Json::binary_t&) { return Scalar(nullptr); }
  bool string(Json::string_t& text) { return Scalar(&text); }

  bool start_object(std::size_t) { return Open(false); }
  bool start_array(std::size_t) { return Open(true); }
  bool end_object() { return Close(); }
  bool end_array() { return Close(); }
  bool key(Json::string_t& name) {
    frames_.back().key = std::move(name);
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
    return false;
  }

 private:
  // The member of the frame's object, or the call the frame's array is at.
  RawMember* MemberFor(Frame& parent) {
    const std::string& key = parent.key;
    switch (parent.role) {
      case Role::topError:
        return key == "message" ? &out_.errorMessage : nullptr;
      case Role::callFailure:
        return key == "message" ? &out_.calls.back().message : nullptr;
      case Role::status: {
        RawCall& call = out_.calls.back();
        if (key == aria2::kGid) return &call.gid;
        if (key == aria2::kStatus) return &call.status;
        if (key == aria2::kTotalLength) return &call.totalLength;
        if (key == aria2::kCompletedLength) return &call.completedLength;
        if (key == aria2::kDownloadSpeed) return &call.downloadSpeed;
        if (key == aria2::kErrorMessage) return &call.errorMessage;
        return nullptr;
      }
      case Role::firstFile:
        return key == aria2::kPath ? &out_.calls.back().firstPath : nullptr;
      default:
        return nullptr;
    }
  }

  // The role of a value about to stand in the innermost frame, counting it there.
  Role Place(bool isContainer, bool isArray) {
    if (frames_.empty()) return Role::top;
    Frame& parent = frames_.back();
    const std::size_t index = parent.count++;
    switch (parent.role) {
      case Role::top:
        // A member given twice counts as its last, as in a whole tree.
        if (parent.key == "error") {
          out_.error.present = true;
          out_.errorMessage = {};
          out_.errorIsObject = isContainer && !isArray;
          return out_.errorIsObject ? Role::topError : Role::ignored;
        }
        if (parent.key == "result") {
          out_.hasResult = true;
          out_.resultSize = 0;
          out_.calls.clear();
          out_.resultIsArray = isArray;
          return isArray ? Role::result : Role::ignored;
        }
        return Role::ignored;
      case Role::result: {
        ++out_.resultSize;
        if (index >= expected_) return Role::ignored;  // only counted
        RawCall& call = out_.calls.emplace_back();
        if (isArray) return Role::callArray;
        if (isContainer) {
          call.shape = RawCall::Shape::failure;
          return Role::callFailure;
        }
        return Role::ignored;
      }
      case Role::callArray: {
        RawCall& call = out_.calls.back();
        if (index == 0 && isContainer && !isArray) {
          call.shape = RawCall::Shape::status;
          return Role::status;
        }
        call.shape = RawCall::Shape::malformed;  // more than the one status, or no object
        return Role::ignored;
      }
      case Role::status:
        if (parent.key == aria2::kFiles) {
          RawCall& call = out_.calls.back();
          call.hasFirstFile = false;
          call.firstPath = {};
          if (isArray) return Role::files;
        }
        if (parent.key == aria2::kFollowedBy) {
          out_.calls.back().followedBy.clear();
          if (isArray) return Role::followedBy;
        }
        return Role::ignored;
      case Role::files:
        if (index == 0 && isContainer && !isArray) {
          out_.calls.back().hasFirstFile = true;
          return Role::firstFile;
        }
        return Role::ignored;
      default:
        return Role::ignored;
    }
  }

  bool Scalar(Json::string_t* text) {
    if (frames_.empty()) return false;  // the answer must be an object
    Frame& parent = frames_.back();
    if (parent.role == Role::followedBy && text != nullptr &&
        out_.calls.back().followedBy.size() < kMostFollowers)
      out_.calls.back().followedBy.push_back(std::move(*text));
    if (RawMember* member = MemberFor(parent)) {
      member->present = true;
      member->isString = text != nullptr;
      if (text != nullptr)
        member->text = std::move(*text);
      else
        member->text.clear();
    }
    Place(false, false);
    return true;
  }

  bool Open(bool isArray) {
    if (static_cast<int>(frames_.size()) >= deepest_) return false;
    if (frames_.empty() && isArray) return false;
    if (!frames_.empty())
      if (RawMember* member = MemberFor(frames_.back())) *member = {true, false, {}};
    const Role role = Place(true, isArray);
    frames_.push_back({role, isArray, 0, {}});
    return true;
  }

  bool Close() {
    frames_.pop_back();
    return true;
  }

  RawMulticall& out_;
  const std::size_t expected_;
  const int deepest_;
  std::vector<Frame> frames_;
};

}  // namespace

const std::string& RawMember::TextOr() const {
  static const std::string kNone;
  return isString ? text : kNone;
}

RawMulticall ReadMulticallStatuses(std::string_view body, std::size_t expected, int deepestNesting,
                                   std::size_t largestBody) {
  RawMulticall out;
  if (body.size() > largestBody) return out;
  out.calls.reserve(expected);
  Reader reader(out, expected, deepestNesting);
  if (!Json::sax_parse(body.begin(), body.end(), &reader)) return RawMulticall{};
  out.json = true;
  return out;
}

}  // namespace tessaly
