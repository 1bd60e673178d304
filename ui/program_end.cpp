/*
 * Flushes the C output streams first, since _Exit may not.
 */
#include "ui/program_end.h"

#include <cstdio>
#include <cstdlib>

namespace tessaly {

void EndProgram() {
  std::fflush(nullptr);
  std::_Exit(0);
}

}  // namespace tessaly
