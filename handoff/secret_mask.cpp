#include "handoff/secret_mask.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace tessaly {
namespace {

constexpr std::size_t kShortestSecretMaskedInWords = 4;
constexpr std::string_view kMask = "***";

bool IsWordByte(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 0x80 || (byte >= '0' && byte <= '9') || (byte >= 'a' && byte <= 'z') ||
         (byte >= 'A' && byte <= 'Z');
}

std::string MaskOne(std::string_view text, std::string_view secret) {
  std::string out;
  out.reserve(text.size());
  const bool wordsOnly = secret.size() < kShortestSecretMaskedInWords;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t found = text.find(secret, at);
    if (found == std::string_view::npos) break;
    const std::size_t end = found + secret.size();
    const bool alone = (found == 0 || !IsWordByte(text[found - 1])) &&
                       (end == text.size() || !IsWordByte(text[end]));
    if (wordsOnly && !alone) {
      // Not this one: look again from the next byte.
      out.append(text.substr(at, found + 1 - at));
      at = found + 1;
      continue;
    }
    out.append(text.substr(at, found - at));
    out.append(kMask);
    at = end;  // past the secret, never into the replacement
  }
  out.append(text.substr(std::min(at, text.size())));
  return out;
}

// The user info of an address: where it starts and how long it is.
std::optional<std::pair<std::size_t, std::size_t>> UserInfoAt(std::string_view address) {
  const std::size_t scheme = address.find("://");
  if (scheme == std::string_view::npos) return std::nullopt;
  const std::size_t start = scheme + 3;
  const std::size_t authorityEnd = std::min(address.find_first_of("/?#", start), address.size());
  const std::size_t at = address.substr(0, authorityEnd).rfind('@');
  if (at == std::string_view::npos || at < start) return std::nullopt;
  return std::pair(start, at - start);
}

}  // namespace

std::string MaskSecrets(std::string_view text, const std::vector<std::string>& secrets) {
  std::string out(text);
  for (const std::string& secret : secrets)
    if (!secret.empty()) out = MaskOne(out, secret);
  return out;
}

std::string WithoutUserInfo(std::string_view address) {
  const auto userInfo = UserInfoAt(address);
  if (!userInfo) return std::string(address);
  return std::string(address.substr(0, userInfo->first)) + std::string(kMask) +
         std::string(address.substr(userInfo->first + userInfo->second));
}

std::vector<std::string> UserInfoSecrets(std::string_view address) {
  const auto userInfo = UserInfoAt(address);
  if (!userInfo || userInfo->second == 0) return {};
  const std::string whole(address.substr(userInfo->first, userInfo->second));
  std::vector<std::string> secrets = {whole};
  if (const std::size_t colon = whole.find(':'); colon != std::string::npos) {
    secrets.push_back(whole.substr(colon + 1));
    secrets.push_back(whole.substr(0, colon));
  }
  return secrets;
}

}  // namespace tessaly
