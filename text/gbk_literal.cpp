#include "text/gbk_literal.h"

#include "text/code_pages.h"

namespace tessaly {

Text GbkLiteral(std::string_view utf8) { return Utf8TextToGbk(Text(utf8)); }

}  // namespace tessaly
