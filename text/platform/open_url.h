#pragma once
// Handing an address to the desktop.

#include <functional>

#include "text/types.h"

namespace tessaly {

// Asks the desktop's default handler (xdg-open) to open the address and returns
// at once, without a shell and without waiting; nothing is reported back.
void OpenUrl(const Text& address);

// How the desktop's handler took an address.
enum class OpenOutcome {
  opened,     // xdg-open ended with status 0, or still runs (a browser it waits for)
  noHandler,  // xdg-open cannot be started: not installed (xdg-utils)
  failed,     // xdg-open ended with another status: no browser, or none that took it
};

// As OpenUrl, and later, on the calling thread's event loop, `done` hears how
// it went. Needs a running Qt application; xdg-open still running when the
// program ends is left running.
void OpenUrlThen(const Text& address, std::function<void(OpenOutcome)> done);

}  // namespace tessaly
