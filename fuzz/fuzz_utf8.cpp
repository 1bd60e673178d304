// The UTF-8 toolkit on arbitrary bytes: decoding with replacement always
// gives valid UTF-8 and reads every byte once; widths are 0, 1 or 2 a
// character; a cut to N columns never splits a character, never takes more
// than N columns, and stops only where the next character would not fit.
#include <string>

#include "fuzz/fuzz_input.h"
#include "text/utf8.h"

using namespace tessaly;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string valid = ValidUtf8(bytes);
  fuzz::Require(IsValidUtf8(valid));
  fuzz::Require(IsValidUtf8(bytes) == (valid == bytes));

  std::size_t width = 0;
  for (std::size_t at = 0; at < size;) {
    const Utf8Character character = DecodeUtf8At(bytes, at);
    fuzz::Require(character.length >= 1 && character.length <= 4 && at + character.length <= size);
    const int columns = DisplayWidth(character.point);
    fuzz::Require(columns >= 0 && columns <= 2);
    width += static_cast<std::size_t>(columns);
    at += character.length;
  }
  fuzz::Require(width == DisplayWidth(bytes));
  fuzz::Require(width == DisplayWidth(std::string_view(valid)));

  const std::size_t limit = size == 0 ? 0 : data[0] % 64;
  std::size_t used = 0;
  const std::string_view cut = CutToColumns(valid, limit, &used);
  fuzz::Require(valid.compare(0, cut.size(), cut) == 0);
  fuzz::Require(IsValidUtf8(cut));
  fuzz::Require(used <= limit && used == DisplayWidth(cut));
  if (cut.size() < valid.size()) {
    const Utf8Character next = DecodeUtf8At(valid, cut.size());
    fuzz::Require(static_cast<std::size_t>(DisplayWidth(next.point)) > limit - used);
  }

  std::u16string units;
  for (std::size_t i = 0; i + 1 < size; i += 2)
    units.push_back(static_cast<char16_t>(data[i] | data[i + 1] << 8));
  fuzz::Require(IsValidUtf8(Utf16ToUtf8(units)));
  fuzz::Require(IsValidUtf8(GbkToUtf8(fuzz::SplitAtZero(data, size, 1)[0])));
  return 0;
}
