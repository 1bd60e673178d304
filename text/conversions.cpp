// ToText, ToBytes, ToNumber and the byte-code conversions.
#include <charconv>
#include <cmath>
#include <string>

#include "text/char_scan.h"
#include "text/gbk_literal.h"
#include "text/text_ops.h"

namespace tessaly {
namespace {

// Full-width digits, signs, point and letters (0xA3 0xA1-0xFE) become ASCII, as do
// the full-width space, tilde and the two asterisk forms; everything else stays.
std::string FullWidthToAscii(std::string_view in) {
  std::string out;
  out.reserve(in.size());
  for (std::size_t i = 0; i < in.size();) {
    const std::size_t width = scan::CharLength(in, i);
    if (width == 2) {
      const auto lead = static_cast<unsigned char>(in[i]);
      const auto trail = static_cast<unsigned char>(in[i + 1]);
      if (lead == 0xA3 && trail >= 0xA1 && trail <= 0xFE) {
        out.push_back(static_cast<char>(trail - 0x80));
      } else if (lead == 0xA1 && trail == 0xA1) {
        out.push_back(' ');
      } else if (lead == 0xA1 && trail == 0xAB) {
        out.push_back('~');
      } else if (lead == 0xA1 && (trail == 0xEE || trail == 0xEF)) {
        out.push_back('*');
      } else {
        out.append(in.substr(i, 2));
      }
    } else {
      out.push_back(in[i]);
    }
    i += width;
  }
  return out;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsWhiteSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Length of the longest prefix of the form digits[.digits][e[sign]digits] with at
// least one digit in the mantissa; 0 when there is none.
std::size_t DecimalPrefix(std::string_view s) {
  std::size_t i = 0;
  std::size_t digits = 0;
  while (i < s.size() && IsDigit(s[i])) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && IsDigit(s[i])) ++i, ++digits;
  }
  if (digits == 0) return 0;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
    if (j < s.size() && IsDigit(s[j])) {
      while (j < s.size() && IsDigit(s[j])) ++j;
      i = j;
    }
  }
  return i;
}

}  // namespace

Text ToText(bool value) { return value ? GbkLiteral("真") : GbkLiteral("假"); }

Text ToText(int value) { return Text(std::to_string(value)); }

Text ToText(const Bytes& bytes) { return Text(bytes.view()); }

Bytes ToBytes(const Text& text) { return Bytes(text.view()); }

Bytes ToBytes(std::initializer_list<std::uint8_t> values) { return Bytes(values); }

double ToNumber(const Text& text) {
  const std::string ascii = FullWidthToAscii(text.view());
  std::string_view s = ascii;
  while (!s.empty() && IsWhiteSpace(s.front())) s.remove_prefix(1);
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  const std::size_t length = DecimalPrefix(s);
  if (length == 0) return 0;
  // from_chars ignores the process locale, which a GUI toolkit may have changed.
  double value = 0;
  std::from_chars(s.data(), s.data() + length, value);
  return negative ? -value : value;
}

int CharCode(const Text& text, int position) {
  if (position < 1 || position > text.length()) return 0;
  return static_cast<signed char>(text.view()[static_cast<std::size_t>(position - 1)]);
}

Text CharFromCode(int code) {
  if (code <= 0 || code > 255) return {};
  return Text(std::string(1, static_cast<char>(code)));
}

double IntegerDivide(double a, double b) { return std::trunc(a / b); }

double Remainder(double a, double b) { return a - b * std::trunc(a / b); }

std::int32_t BitOr(std::int32_t a, std::int32_t b) { return a | b; }

}  // namespace tessaly
