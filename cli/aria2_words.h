#pragma once
// What the command line says about aria2 and the hand-off to it, in the
// user's language, from the typed values the client and the hand-off give.
// aria2's own words stay as aria2 wrote them, inside ours.

#include <cstddef>
#include <string>

#include "handoff/aria2_client.h"
#include "handoff/aria2_handoff.h"

namespace tessaly::cli {

// Why a call to aria2 gave no value: one line.
std::string Aria2FailureWords(const Aria2Reason& why);

// Why a session's download address was not made ready for aria2: one line.
std::string RedirectRefusalWords(const Aria2Ready& ready);

// The note for cookies left out of the Cookie line; empty for none.
std::string CookiesLeftOutWords(std::size_t count);

}  // namespace tessaly::cli
