#include "text/base64.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "text/char_scan.h"
#include "text/events.h"

namespace tessaly {
namespace {

constexpr int kNotInAlphabet = -1;
constexpr std::size_t kChunk = 64 * 1024;

constexpr std::array<int, 256> MakeValues() {
  constexpr std::string_view kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::array<int, 256> values{};
  values.fill(kNotInAlphabet);
  for (std::size_t i = 0; i < kAlphabet.size(); ++i)
    values[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int>(i);
  return values;
}
constexpr std::array<int, 256> kValues = MakeValues();

// Removes every blank, then every CR LF pair (so "\r \n" goes too), in one pass
// and a chunk at a time, so a large input is never copied whole.
class Cleaner {
 public:
  explicit Cleaner(std::string_view in) : in_(in) {}

  bool AtEnd() const { return next_ >= in_.size(); }
  // A trailing CR may still pair with a LF of the next chunk.
  bool HoldsCr() const { return pendingCr_; }

  // Appends cleaned bytes to `out` until it holds `limit` bytes or the input ends.
  void Fill(std::string& out, std::size_t limit) {
    while (next_ < in_.size() && out.size() < limit) {
      const char byte = in_[next_];
      if (scan::IsLeadByte(byte)) {
        const std::size_t width = scan::CharLength(in_, next_);
        if (scan::BlankLength(in_, next_) == 0) {
          out.append(in_.substr(next_, width));
          pendingCr_ = false;
        }
        next_ += width;
        continue;
      }
      ++next_;
      if (byte > ' ' || (byte != ' ' && byte != '\n' && byte != '\r')) {
        out.push_back(byte);
        pendingCr_ = false;
        continue;
      }
      if (byte == ' ') continue;  // a CR before a blank may still pair with the LF after it
      if (byte == '\n' && pendingCr_) {
        out.pop_back();
        pendingCr_ = false;
        continue;
      }
      out.push_back(byte);
      pendingCr_ = byte == '\r';
    }
  }

 private:
  std::string_view in_;
  std::size_t next_ = 0;
  bool pendingCr_ = false;
};

// Decodes one group of up to four characters (fewer only at the very end,
// where missing positions read as 'A'). Answers the position at which a
// character outside the alphabet ended the group, 5 when the group is complete.
int DecodeGroup(const char* group, std::size_t available, std::string& out) {
  std::array<int, 4> slot{};  // positions not read stay 0
  int end = 5;
  for (std::size_t k = 0; k < 4 && k < available; ++k) {
    const int value = kValues[static_cast<unsigned char>(group[k])];
    if (value == kNotInAlphabet) {
      end = static_cast<int>(k) + 1;
      break;
    }
    slot[k] = value;
  }
  const char bytes[3] = {static_cast<char>((slot[0] * 4 | slot[1] / 16) & 0xFF),
                         static_cast<char>((slot[1] * 16 | slot[2] / 4) & 0xFF),
                         static_cast<char>((slot[2] * 64 | slot[3]) & 0xFF)};
  out.append(bytes, 3);
  ProcessEvents();
  return end;
}

}  // namespace

Bytes DecodeBase64(const Text& encoded) {
  Cleaner cleaner(encoded.view());
  std::string out;
  out.reserve(encoded.view().size() / 4 * 3 + 3);
  std::string chunk;
  chunk.reserve(std::min(kChunk, encoded.view().size()) + 8);
  int lastEnd = 5;  // where the last group ended; 5 when complete
  while (true) {
    cleaner.Fill(chunk, kChunk);
    const bool last = cleaner.AtEnd();
    // Only whole groups are decoded before the end, and never a CR that may still pair.
    const std::size_t ready = chunk.size() - (!last && cleaner.HoldsCr() ? 1 : 0);
    std::size_t at = 0;
    for (; at + 4 <= ready; at += 4) lastEnd = DecodeGroup(chunk.data() + at, 4, out);
    if (last) {
      if (at < chunk.size()) lastEnd = DecodeGroup(chunk.data() + at, chunk.size() - at, out);
      break;
    }
    chunk.erase(0, at);
  }
  // A last group that ended at position k determines only k - 2 of its bytes;
  // one that ended at its first position determines none.
  if (lastEnd <= 4)
    out.resize(out.size() - static_cast<std::size_t>(lastEnd == 1 ? 3 : 5 - lastEnd));
  return Bytes(std::move(out));
}

}  // namespace tessaly
