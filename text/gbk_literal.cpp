/*
 * Keeps a map from UTF-8 bytes to converted text; one mutex covers lookup and conversion, so
 * threads asking for the same literal at once convert it once.
 */
#include "text/gbk_literal.h"

#include <mutex>
#include <string>
#include <unordered_map>

#include "text/code_pages.h"

namespace tessaly {

const Text& GbkLiteral(std::string_view utf8) {
  static auto* mutex = new std::mutex();
  static auto* converted = new std::unordered_map<std::string, Text>();
  std::lock_guard lock(*mutex);
  auto it = converted->find(std::string(utf8));
  if (it == converted->end())
    it = converted->emplace(std::string(utf8), Utf8TextToGbk(Text(utf8))).first;
  return it->second;  // nodes never move, so the reference stays valid
}

}  // namespace tessaly
