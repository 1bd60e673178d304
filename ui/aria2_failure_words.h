#pragma once
// Why aria2 gave no answer, said in the window's language. The client's own
// lines are English for the terminal; the window words the same reason.

#include <QString>
#include <string>

#include "handoff/aria2_client.h"

namespace tessaly {

// One line; `rpcAddress` is shown without its user info, and aria2's own
// words, where it gave any, follow the window's.
QString Aria2FailureLine(const Aria2Reason& why, const std::string& rpcAddress);

// What to check in the 设置 dialog to mend it; empty when no setting can.
QString Aria2SettingHint(Aria2Setting setting);

// The line for a download the window could not even start to send.
QString NoAria2ThreadLine();

}  // namespace tessaly
