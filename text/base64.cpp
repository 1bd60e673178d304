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

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<int, 256> MakeValues() {
  std::array<int, 256> values{};
  values.fill(kNotInAlphabet);
  for (std::size_t i = 0; i < kAlphabet.size(); ++i)
    values[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int>(i);
  return values;
}
constexpr std::array<int, 256> kValues = MakeValues();

// The bytes the clean-up may have to remove or pair: blanks, CR, LF, and the
// lead bytes of double-byte characters (one of which is the full-width blank).
constexpr std::array<bool, 256> MakeSpecial() {
  std::array<bool, 256> special{};
  special[' '] = special['\r'] = special['\n'] = true;
  for (int byte = 0x80; byte < 0x100; ++byte) special[byte] = true;
  return special;
}
constexpr std::array<bool, 256> kSpecial = MakeSpecial();

// Removes every blank, then every CR LF pair (so "\r \n" goes too), in one pass
// and a chunk at a time, so a large input is never copied whole. Runs of
// ordinary bytes are copied as they are.
class Cleaner {
 public:
  explicit Cleaner(std::string_view in) : in_(in) {}

  bool AtEnd() const { return next_ >= in_.size(); }
  // A trailing CR may still pair with a LF of the next chunk.
  bool HoldsCr() const { return pendingCr_; }

  // Appends cleaned bytes to `out` until it holds `limit` bytes or the input ends.
  void Fill(std::string& out, std::size_t limit) {
    while (next_ < in_.size() && out.size() < limit) {
      const std::size_t stop = std::min(in_.size(), next_ + (limit - out.size()));
      std::size_t end = next_;
      while (end < stop && !kSpecial[static_cast<unsigned char>(in_[end])]) ++end;
      if (end > next_) {
        out.append(in_.data() + next_, end - next_);
        pendingCr_ = false;
        next_ = end;
        continue;
      }
      CleanOne(out);
    }
  }

 private:
  void CleanOne(std::string& out) {
    const char byte = in_[next_];
    if (scan::IsLeadByte(byte)) {
      const std::size_t width = scan::CharLength(in_, next_);
      if (scan::BlankLength(in_, next_) == 0) {
        out.append(in_.substr(next_, width));
        pendingCr_ = false;
      }
      next_ += width;
      return;
    }
    ++next_;
    if (byte == ' ') return;  // a CR before a blank may still pair with the LF after it
    if (byte == '\n' && pendingCr_) {
      out.pop_back();
      pendingCr_ = false;
      return;
    }
    out.push_back(byte);
    pendingCr_ = byte == '\r';
  }

  std::string_view in_;
  std::size_t next_ = 0;
  bool pendingCr_ = false;
};

// Decodes one group of up to four characters (fewer only at the very end,
// where missing positions read as 'A') into three bytes at `out`. Answers the
// position at which a character outside the alphabet ended the group, 5 when
// the group is complete.
int DecodeGroup(const char* group, std::size_t available, char* out) {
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
  out[0] = static_cast<char>((slot[0] * 4 | slot[1] / 16) & 0xFF);
  out[1] = static_cast<char>((slot[1] * 16 | slot[2] / 4) & 0xFF);
  out[2] = static_cast<char>((slot[2] * 64 | slot[3]) & 0xFF);
  return end;
}

// Decodes the whole groups of `chunk` up to `ready` bytes. Where no events can
// be pending, a group of four alphabet characters takes the table path alone;
// a group that ends early, and every group on a thread with an event loop,
// goes through DecodeGroup and the event processing.
std::size_t DecodeWholeGroups(const std::string& chunk, std::size_t ready, bool events, char*& out,
                              int& lastEnd) {
  const auto* in = reinterpret_cast<const unsigned char*>(chunk.data());
  std::size_t at = 0;
  for (; at + 4 <= ready; at += 4) {
    const int a = kValues[in[at]], b = kValues[in[at + 1]];
    const int c = kValues[in[at + 2]], d = kValues[in[at + 3]];
    if (events || (a | b | c | d) < 0) {
      lastEnd = DecodeGroup(chunk.data() + at, 4, out);
      out += 3;
      if (events) ProcessEvents();
      continue;
    }
    const std::uint32_t bits = static_cast<std::uint32_t>(a) << 18 |
                               static_cast<std::uint32_t>(b) << 12 |
                               static_cast<std::uint32_t>(c) << 6 | static_cast<std::uint32_t>(d);
    out[0] = static_cast<char>(bits >> 16);
    out[1] = static_cast<char>(bits >> 8 & 0xFF);
    out[2] = static_cast<char>(bits & 0xFF);
    out += 3;
    lastEnd = 5;
  }
  return at;
}

}  // namespace

Bytes DecodeBase64(const Text& encoded) {
  // A step thread has no event loop: the once-per-group processing is skipped
  // there as a whole, and costs nothing.
  const bool events = CallerProcessesEvents();
  Cleaner cleaner(encoded.view());
  // At most one group per four input bytes, and a partial one at the end.
  std::string result(encoded.view().size() / 4 * 3 + 3, '\0');
  char* out = result.data();
  std::string chunk;
  chunk.reserve(std::min(kChunk, encoded.view().size()) + 8);
  int lastEnd = 5;  // where the last group ended; 5 when complete
  while (true) {
    cleaner.Fill(chunk, kChunk);
    const bool last = cleaner.AtEnd();
    // Only whole groups are decoded before the end, and never a CR that may still pair.
    const std::size_t ready = chunk.size() - (!last && cleaner.HoldsCr() ? 1 : 0);
    const std::size_t at = DecodeWholeGroups(chunk, ready, events, out, lastEnd);
    if (last) {
      if (at < chunk.size()) {
        lastEnd = DecodeGroup(chunk.data() + at, chunk.size() - at, out);
        out += 3;
        if (events) ProcessEvents();
      }
      break;
    }
    chunk.erase(0, at);
  }
  std::size_t size = static_cast<std::size_t>(out - result.data());
  // A last group that ended at position k determines only k - 2 of its bytes;
  // one that ended at its first position determines none.
  if (lastEnd <= 4) size -= static_cast<std::size_t>(lastEnd == 1 ? 3 : 5 - lastEnd);
  result.resize(size);
  return Bytes(std::move(result));
}

std::string EncodeBase64(std::string_view bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    std::uint32_t group = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << 16;
    if (i + 1 < bytes.size())
      group |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
    if (i + 2 < bytes.size()) group |= static_cast<unsigned char>(bytes[i + 2]);
    out += kAlphabet[(group >> 18) & 63];
    out += kAlphabet[(group >> 12) & 63];
    out += i + 1 < bytes.size() ? kAlphabet[(group >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? kAlphabet[group & 63] : '=';
  }
  return out;
}

}  // namespace tessaly
