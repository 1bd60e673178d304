#pragma once
// Internal: UTF-8 to GBK for what makes up nearly all of a page, ASCII and
// the characters GBK holds in two bytes, read off a table that the GBK
// converter itself filled once. Whatever the table does not settle is left to
// the converters.

#include <unicode/ucnv.h>

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace tessaly {

class Utf8ToGbkTable {
 public:
  // Asks `encoder`, a GBK converter, for each character below U+10000 that
  // it maps both ways. Empty when the converter fails or does not keep ASCII
  // as it is.
  explicit Utf8ToGbkTable(UConverter* encoder);

  bool empty() const { return codes_.empty(); }

  // Encodes utf8 from its start into `out`, which has room for utf8.size()
  // bytes, and stops before the first byte the table cannot settle alone: a
  // malformed or four-byte sequence, or a character that GBK lacks or holds
  // in one byte other than ASCII. Stops only on a byte of 0x80 or more.
  // Returns how many bytes it read; `written` says how many it wrote.
  std::size_t EncodeLeadingRun(std::string_view utf8, char* out, std::size_t& written) const;

 private:
  // By code point: the two GBK bytes, high byte first, or 0 where the
  // converter must decide.
  std::vector<std::uint16_t> codes_;
};

}  // namespace tessaly
