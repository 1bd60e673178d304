#pragma once
// How the program ends: exit code 0 at once, without waiting for the network.

namespace tessaly {

// Steps may still wait on the network; they end with the process, and no
// destructor runs under them.
[[noreturn]] void EndProgram();

}  // namespace tessaly
