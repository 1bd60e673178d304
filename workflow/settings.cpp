#include "workflow/settings.h"

#include <cstdlib>

namespace tessaly::settings {
namespace {

struct Setting {
  const char* variable;
  const char* fallback;
};

// The defaults point at the local demo service on its default port.
constexpr Setting kServiceHost{"TESSALY_SERVICE_HOST", "127.0.0.1:8765"};
constexpr Setting kHomePage{"TESSALY_HOME_PAGE", "http://127.0.0.1:8765/tessaly"};
constexpr Setting kSponsorPage{"TESSALY_SPONSOR_PAGE", "http://127.0.0.1:8765/sponsor"};

// Read on every use, so a test can point the tool elsewhere before a step runs.
Text Read(const Setting& setting) {
  const char* value = std::getenv(setting.variable);
  return Text(value != nullptr && *value != '\0' ? value : setting.fallback);
}

}  // namespace

Text ServiceHost() { return Read(kServiceHost); }
Text HomePage() { return Read(kHomePage); }
Text SponsorPage() { return Read(kSponsorPage); }

}  // namespace tessaly::settings
