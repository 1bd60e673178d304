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

// Whether the failure is about reaching aria2 at all (the window's status
// line) rather than about the one download asked about (that row's own).
bool IsConnectionFailure(Aria2Failure failure);

// The line for a download the window could not even start to send.
QString NoAria2ThreadLine();

}  // namespace tessaly
