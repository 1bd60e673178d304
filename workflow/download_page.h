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
// The service's captcha image and confirmation addresses on its host.
Text CaptchaUrl(const Text& serviceHost, const Text& fileId);
Text ConfirmUrl(const Text& serviceHost);
// The confirmation form; every blank of the typed captcha is removed. In each
// value the bytes that would change the form's structure are percent-encoded,
// so a typed "a&b" or a hostile hash key cannot add fields; letters and
// digits go out as they are.
Text BuildConfirmBody(const Text& fileId, const Text& hashKey, const Text& captcha);

}  // namespace tessaly
