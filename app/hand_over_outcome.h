#pragma once
// How a start that handed its address to the open window ends: 0 when the
// window took it; 1 with the window's reason when it refused it, or when it
// did not answer. Shared by `tessaly` and the window program.

#include "instance/channel_place.h"

namespace tessaly::app {

// Prints the window's reasons (or that it did not answer) to standard error
// and answers the exit status. Not for HandOver::noWindow.
int EndOfHandOver(const HandOverResult& result);

}  // namespace tessaly::app
