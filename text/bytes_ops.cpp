/*
 * Cuts, joins and reads counted byte strings, and moves them to and from raw memory or a file.
 * Positions are 1-based and turned into offsets only after a range check, so bad positions give
 * zero or empty results instead of errors.
 */
#include "text/bytes_ops.h"
#include "text/join.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "text/join.h"

namespace tessaly {

int BytesLength(const Bytes& bytes) { return bytes.length(); }

Bytes BytesLeft(const Bytes& bytes, int n) {
  // Cast to size_t, a negative n would become huge and substr would return everything.
  if (n <= 0) return {};
  return Bytes(bytes.view().substr(0, static_cast<std::size_t>(n)));
}

Bytes BlankBytes(int n) {
  return n <= 0 ? Bytes() : Bytes(std::string(static_cast<std::size_t>(n), '\0'));
}

Bytes ConcatByteViews(std::initializer_list<std::string_view> pieces) {
  return Bytes(detail::Join(pieces));
}

bool BytesEquals(const Bytes& a, const Bytes& b) { return a == b; }

std::int32_t ReadInt32FromBytes(const Bytes& bytes, int position) {
  if (position < 1 || position > bytes.length()) return 0;
  std::uint32_t value = 0;
  const std::size_t from = static_cast<std::size_t>(position - 1);
  // The lowest byte comes first: bytes 01 02 read from position 1 give 1 + 2 * 256 = 513, the
  // missing two counting as zero.
  for (std::size_t k = 0; k < 4 && from + k < bytes.view().size(); ++k)
    value |= static_cast<std::uint32_t>(bytes.data()[from + k]) << (8 * k);
  return static_cast<std::int32_t>(value);
}

Text ReadTextFromBytes(const Bytes& bytes, int position) {
  if (position < 1 || position > bytes.length()) return {};
  return Text(bytes.view().substr(static_cast<std::size_t>(position - 1)));
}

Bytes BytesFromMemory(const void* address, int n) {
  if (n <= 0 || address == nullptr) return {};
  return Bytes(std::string_view(static_cast<const char*>(address), static_cast<std::size_t>(n)));
}

void CopyBytesToMemory(const Bytes& bytes, void* address, int n) {
  if (address == nullptr) return;
  const std::size_t count =
      n < 0 ? bytes.view().size() : std::min(static_cast<std::size_t>(n), bytes.view().size());
  if (count > 0) std::memcpy(address, bytes.view().data(), count);
}

bool WriteByteViewsToFile(const Text& path, std::initializer_list<std::string_view> pieces) {
  if (path.empty()) return false;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool ok = true;
  for (std::string_view piece : pieces) {
    while (ok && !piece.empty()) {
      const ssize_t written = ::write(fd, piece.data(), piece.size());
      if (written <= 0) {
        ok = false;
        break;
      }
      // write may accept only part of a piece, so the loop goes on with the rest.
      piece.remove_prefix(static_cast<std::size_t>(written));
    }
  }
  // close comes first in the condition so that the descriptor is released even after a failed
  // write.
  return ::close(fd) == 0 && ok;
}

}  // namespace tessaly
