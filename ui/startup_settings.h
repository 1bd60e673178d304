#pragma once
// The settings as the window's program takes them at start-up.

#include "workflow/settings.h"

namespace tessaly {

// Reads the settings, then takes the aria2 daemon's secret and its address
// (which may hold a password) out of the process's environment: the settings hold it from now on, and no child the
// window starts (the browser through xdg-open, whatever that starts) inherits
// it. Call it before any thread starts, since the environment must not change
// while another thread may read it. False in `removed` when they could not be
// taken out.
Settings TakeSettings(bool& removed);

}  // namespace tessaly
