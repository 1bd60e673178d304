#pragma once
// The settings as tessaly-cli takes them: the same file and keyring the
// window's 设置 dialog stores to, and the environment over both.

#include "workflow/settings.h"

namespace tessaly::cli {

// The keyring is asked only `forAria2` (the secret is of no use otherwise),
// and only when the file says the daemon has a secret that the environment
// does not give. Without a keyring the secret stays empty.
Settings ReadCliSettings(bool forAria2);

}  // namespace tessaly::cli
