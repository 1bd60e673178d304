#pragma once
// A thunder://, flashget:// or qqdl:// link among the addresses: decoded
// without a captcha, since the link already carries the file's address. Its
// result reads like a resolved page's, so it is printed and handed on alike.

#include <string>

#include "cli/address_result.h"

namespace tessaly::cli {

// Resolved with the plain address in request-line form and its Thunder and
// FlashGet forms; badLink with the reason when the link is refused.
AddressResult ResolveLink(const std::string& link);

}  // namespace tessaly::cli
