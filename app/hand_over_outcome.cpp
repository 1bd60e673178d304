/*
 * Turns the window's answer to a hand-over into an exit status, with one line on standard error
 * for each address refused and nothing printed on success.
 */
#include "app/hand_over_outcome.h"

#include <cstdio>

#include "app/command_line.h"

namespace tessaly::app {

int EndOfHandOver(const HandOverResult& result) {
  switch (result.outcome) {
    case HandOver::acknowledged:
      return 0;
    case HandOver::refused:
      // The reader let through no control bytes: safe on a terminal.
      for (const AddressAnswer& answer : result.reply.answers)
        if (!answer.taken) std::fprintf(stderr, "tessaly: %s\n", answer.reason.c_str());
      return kExitFailure;
    case HandOver::noAnswer:
      std::fprintf(stderr, "tessaly: the open window did not answer\n");
      return kExitFailure;
    // Shares the message after the switch with a value outside the enumerators, so the function
    // returns on every path.
    case HandOver::noWindow:
      break;
  }
  std::fprintf(stderr, "tessaly: no window took the address\n");
  return kExitFailure;
}

}  // namespace tessaly::app
