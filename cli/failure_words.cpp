#include "cli/failure_words.h"

#include <cctype>

#include "text/text_ops.h"
#include "workflow/failure_messages.h"

namespace tessaly::cli {
namespace {

struct FailureWords {
  ExchangeEnd end;
  const char* words;
};

// The step's own lines are built from the same outcomes, so a wording change
// there is followed here.
constexpr FailureWords kWords[] = {
    {ExchangeEnd::timedOut, "the service did not answer in time"},
    {ExchangeEnd::couldNotConnect, "cannot connect to the service"},
    {ExchangeEnd::cutOff, "the service's answer was cut off"},
    {ExchangeEnd::tooLarge, "the service's answer was too large and was dropped"},
    {ExchangeEnd::noLibrary, "libcurl (libcurl.so.4) cannot be loaded"},
    {ExchangeEnd::failed, "the request failed without an answer"},
};

bool Holds(const Text& caption, const Text& line) {
  return !line.empty() && FindText(caption, line) > 0;
}

}  // namespace

std::optional<std::string> ExchangeFailureWords(const Text& caption) {
  if (caption.empty()) return std::nullopt;
  for (const FailureWords& entry : kWords)
    if (Holds(caption, ExchangeFailureLine({entry.end, 0}))) return entry.words;
  // "... HTTP 状态 404": the line without its number, then the number.
  const Text withZero = ExchangeFailureLine({ExchangeEnd::httpError, 0});
  const Text prefix = TextLeft(withZero, withZero.length() - 1);
  if (const int at = FindText(caption, prefix); at > 0) {
    std::string status;
    for (char c : caption.view().substr(static_cast<std::size_t>(at - 1 + prefix.length())))
      if (std::isdigit(static_cast<unsigned char>(c)))
        status += c;
      else
        break;
    return "the service answered with HTTP status " + status;
  }
  if (Holds(caption, ImageLibraryMissingLine()))
    return std::string("libgd (libgd.so.3) cannot be loaded, so no captcha can be shown");
  return std::nullopt;
}

}  // namespace tessaly::cli
