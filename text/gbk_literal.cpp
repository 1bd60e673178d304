#include "text/gbk_literal.h"

#include <unicode/ucnv.h>

#include <string>

namespace tessaly {

Text GbkLiteral(std::string_view utf8) {
  if (utf8.empty()) return {};
  // A character never takes more bytes in GBK than in UTF-8; one more for the terminator.
  std::string out(utf8.size() + 1, '\0');
  UErrorCode status = U_ZERO_ERROR;
  const int32_t written =
      ucnv_convert("windows-936", "UTF-8", out.data(), static_cast<int32_t>(out.size()),
                   utf8.data(), static_cast<int32_t>(utf8.size()), &status);
  if (U_FAILURE(status)) return {};
  out.resize(static_cast<std::size_t>(written));
  return Text(std::move(out));
}

}  // namespace tessaly
