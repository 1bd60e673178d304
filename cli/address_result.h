#pragma once
// What resolving one page address gave: the retrieval's values after the
// address step, and how it ended. Everything a later hand-off (a download
// command, a download engine) needs is here.

#include <array>
#include <string>
#include <vector>

#include "text/types.h"
#include "workflow/retrieval_state.h"

namespace tessaly::cli {

enum class AddressStatus {
  resolved,
  badAddress,      // not sent: empty, too long, no UTF-8
  badLink,         // a thunder://, flashget:// or qqdl:// link that does not decode
  pageFailed,      // the download page's exchange failed
  noHashKey,       // a page came, but no file's download page
  noCaptcha,       // no captcha picture came
  noAnswer,        // nobody (terminal or solver) answered the captcha
  captchaRefused,  // the service refused every answer
  confirmFailed,   // the confirmation's exchange failed
  handoffFailed,   // resolved, but the file could not be handed on (--print, --aria2)
};

struct AddressResult {
  std::string pageAddress;  // as given, UTF-8 (or whatever bytes came)
  Text downloadPage;        // the address the page was fetched from ("http://" added)
  Text description;
  // The retrieval's fields after the last step, in the order of Field.
  std::array<Text, 8> fields;
  AddressStatus status = AddressStatus::badAddress;
  std::string error;               // plain words; empty when resolved
  std::vector<std::string> notes;  // what happened on the way, for standard error
  // The hand-off of the plain address, when one was asked for.
  std::string command;   // --print: the shell command, UTF-8
  std::string gid;       // --aria2: the daemon's download id
  std::string fileName;  // the name the file is saved under
  // Decoded from a link: no session made the addresses, so no cookie or
  // Referer goes with them.
  bool fromLink = false;

  const Text& Get(Field field) const { return fields[static_cast<std::size_t>(field)]; }
  // The addresses came (even when handing the file on failed afterwards).
  bool Resolved() const {
    return status == AddressStatus::resolved || status == AddressStatus::handoffFailed;
  }
  bool Succeeded() const { return status == AddressStatus::resolved; }
};

// The status as a word for scripts: "resolved", "bad-address", ...
const char* StatusWord(AddressStatus status);

}  // namespace tessaly::cli
