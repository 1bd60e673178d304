#include "text/registry_text.h"

#include <fstream>
#include <iterator>
#include <string>

#include "text/config_home.h"
#include "text/text_ops.h"

namespace tessaly {
namespace {

const char* RootName(int root) {
  switch (root) {
    case 1:
      return "HKEY_CLASSES_ROOT";
    case 2:
      return "HKEY_CURRENT_CONFIG";
    case 4:
      return "HKEY_LOCAL_MACHINE";
    case 5:
      return "HKEY_USERS";
    default:
      return "HKEY_CURRENT_USER";
  }
}

// Registry names are plain names: a piece that would climb out of the tree, or
// hold a folder separator of its own, names no value.
bool IsPlainName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos;
}

}  // namespace

Text GetRegistryText(int root, const Text& path) {
  const std::string base = ConfigHome();
  if (base.empty()) return {};
  // The last backslash, found by character so a GBK trail byte 0x5C never
  // counts, separates the key from the value name.
  const int lastSlash = FindTextReverse(path, "\\");
  const Text key = lastSlash > 0 ? TextLeft(path, lastSlash - 1) : Text();
  const Text value = lastSlash > 0 ? TextRight(path, path.length() - lastSlash) : path;

  std::string file = base + "/tessaly/registry/" + RootName(root);
  Text rest = key;
  while (!rest.empty()) {
    const int at = FindText(rest, "\\");
    const Text piece = at > 0 ? TextLeft(rest, at - 1) : rest;
    rest = at > 0 ? TextRight(rest, rest.length() - at) : Text();
    if (piece.empty()) continue;  // "a\\b" and "\a" name the same key as "a\b"
    if (!IsPlainName(piece.view())) return {};
    file += "/" + piece.str();
  }
  if (!IsPlainName(value.view())) return {};
  file += "/" + value.str();

  std::ifstream in(file, std::ios::binary);
  if (!in) return {};
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return Text(std::move(bytes));
}

}  // namespace tessaly
