#pragma once
// Keeping the aria2 secret and the RPC address's user and password out of
// every text the client gives.

#include <string>
#include <string_view>
#include <vector>

namespace tessaly {

// Each secret in `text` as "***", the earliest first; the search goes on after
// each replacement, so it ends whatever the secret is. A secret shorter than
// four bytes is masked only where it stands as a word of its own (no ASCII
// letter, digit or non-ASCII byte beside it): masked inside words, a one-letter
// secret would garble every message while hiding nothing worth a guess.
std::string MaskSecrets(std::string_view text, const std::vector<std::string>& secrets);

// "http://user:pass@host:6800/jsonrpc" as "http://***@host:6800/jsonrpc";
// an address without user info as it is.
std::string WithoutUserInfo(std::string_view address);
// What an address must not show: its user info, and its password alone.
std::vector<std::string> UserInfoSecrets(std::string_view address);

}  // namespace tessaly
