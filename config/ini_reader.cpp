/*
 * Reads the INI text that QSettings writes into a flat map from "group/key" to the unescaped
 * value. ReadIni goes through the text line by line and remembers the current group; Unescaped
 * decodes each value and refuses what cannot be a plain string. A line that cannot be used is
 * skipped without a report, so one bad value does not cost the others.
 */
#include "config/ini_reader.h"

#include <optional>

#include "text/utf8.h"

namespace tessaly {
namespace {

std::string_view Trimmed(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// The digit's value, or -1 for a character that is no hex digit; the escape loop below ends on
// that -1.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Encodes up to three bytes, enough for points up to 0xFFFF, and the caller passes nothing larger.
// 0x9A8C becomes E9 AA 8C: the top four bits, then six and six.
void AppendUtf8(std::string& out, char32_t point) {
  if (point < 0x80) {
    out += static_cast<char>(point);
  } else if (point < 0x800) {
    out += static_cast<char>(0xC0 | (point >> 6));
    out += static_cast<char>(0x80 | (point & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (point >> 12));
    out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (point & 0x3F));
  }
}

// One value as QSettings writes a string: quoted parts and plain parts,
// escapes in both. A comma outside quotes makes a list, which no setting is.
std::optional<std::string> Unescaped(std::string_view raw) {
  std::string out;
  bool quoted = false;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const char c = raw[i];
    if (c == '"') {
      quoted = !quoted;
      continue;
    }
    if (c == ',' && !quoted) return std::nullopt;
    if (c != '\\') {
      out += c;
      continue;
    }
    // Steps onto the escaped character; a backslash at the very end has none, and the value is
    // refused.
    if (++i == raw.size()) return std::nullopt;
    switch (raw[i]) {
      case '\\':
        out += '\\';
        break;
      case '"':
        out += '"';
        break;
      case '\'':
        out += '\'';
        break;
      case '?':
        out += '?';
        break;
      case 'a':
        out += '\a';
        break;
      case 'b':
        out += '\b';
        break;
      case 'f':
        out += '\f';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 't':
        out += '\t';
        break;
      case 'v':
        out += '\v';
        break;
      case '0':
        return std::nullopt;  // a NUL: no setting holds one
      case 'x': {
        // Qt writes one UTF-16 unit per escape, its hex digits running on
        // until a character that is none.
        char32_t unit = 0;
        std::size_t digits = 0;
        // The check on unit stops the loop at the first digit that takes it past 0xFFFF, so a long
        // run of digits cannot overflow it. "\x41g" gives 0x41 and leaves the g as plain text.
        while (i + 1 < raw.size() && HexValue(raw[i + 1]) >= 0 && unit <= 0xFFFF) {
          unit = unit * 16 + static_cast<char32_t>(HexValue(raw[++i]));
          ++digits;
        }
        // Surrogate halves are refused too, so a character that UTF-16 writes as a pair of escapes
        // makes the whole value unusable.
        if (digits == 0 || unit == 0 || unit > 0xFFFF || (unit >= 0xD800 && unit <= 0xDFFF))
          return std::nullopt;
        AppendUtf8(out, unit);
        break;
      }
      default:
        return std::nullopt;
    }
  }
  if (quoted) return std::nullopt;
  // A string that starts with @ is written with a second one; any other @
  // at the start is one of Qt's own types.
  if (!out.empty() && out[0] == '@') {
    // "@@home" becomes "@home", while "@Invalid()" or a lone "@" is refused.
    if (out.size() < 2 || out[1] != '@') return std::nullopt;
    out.erase(0, 1);
  }
  // Bytes outside escapes were copied as they stood, so only the finished string can be checked.
  if (!IsValidUtf8(out)) return std::nullopt;
  return out;
}

}  // namespace

// Keys before the first group header, and those under [General], are stored without a prefix;
// "port" under [web] becomes "web/port".
std::map<std::string, std::string> ReadIni(std::string_view text) {
  std::map<std::string, std::string> values;
  if (text.size() > kLongestIniFile) text = text.substr(0, kLongestIniFile);
  std::string group;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = Trimmed(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line[0] == '[') {
      const std::size_t close = line.find(']');
      // A header without its closing bracket clears the group, so the keys after it count as
      // having none.
      group =
          close == std::string_view::npos ? std::string() : std::string(line.substr(1, close - 1));
      if (group == "General") group.clear();
      continue;
    }
    // Only the first equals sign splits the line; later ones belong to the value.
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string_view key = Trimmed(line.substr(0, equals));
    if (key.empty()) continue;
    const std::optional<std::string> value = Unescaped(Trimmed(line.substr(equals + 1)));
    if (!value) continue;
    // emplace keeps the entry already there, so of two usable lines with the same key the first
    // wins. A refused value never gets here and leaves the key free for a later line.
    values.emplace(group.empty() ? std::string(key) : group + "/" + std::string(key), *value);
  }
  return values;
}

}  // namespace tessaly
