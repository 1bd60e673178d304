#pragma once
// How the service's download page is read and the two requests after it are
// built. Pure functions on GBK Text; what cannot be found is the empty Text.

#include "text/types.h"

namespace tessaly {

// Everything after the last "/file/" of the trimmed address, query included.
Text ParseFileId(const Text& pageUrl);
// The content of the description meta element, unchanged (no entity decoding).
Text ParseDescription(const Text& pageText);
// The bare value of the hidden hash_key field.
Text ParseHashKey(const Text& pageText);
Text CaptchaUrl(const Text& fileId);
Text ConfirmUrl();
// The confirmation form; every blank of the typed captcha is removed and no
// value is percent-encoded.
Text BuildConfirmBody(const Text& fileId, const Text& hashKey, const Text& captcha);

}  // namespace tessaly
