#pragma once
// The settings the system leaves open. Each has a compiled default and an
// environment variable that overrides it, so tests and the demo service can
// point the tool at loopback.

#include "text/types.h"

namespace tessaly::settings {

// Host (and port, when not 80) of the file-hosting service. TESSALY_SERVICE_HOST.
Text ServiceHost();
// Address the "检查更新" label opens. TESSALY_HOME_PAGE.
Text HomePage();
// Address opened on exit when the user leaves "支持作者" ticked. TESSALY_SPONSOR_PAGE.
Text SponsorPage();

}  // namespace tessaly::settings
