#pragma once
// Handing an address to the desktop.

#include "text/types.h"

namespace tessaly {

// Asks the desktop's default handler (xdg-open) to open the address and returns
// at once, without a shell and without waiting; nothing is reported back.
void OpenUrl(const Text& address);

}  // namespace tessaly
