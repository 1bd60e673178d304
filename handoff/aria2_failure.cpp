#include "handoff/aria2_failure.h"

namespace tessaly {

bool IsConnectionFailure(Aria2Failure failure) {
  switch (failure) {
    case Aria2Failure::timedOut:
    case Aria2Failure::stopped:
    case Aria2Failure::certificateRejected:
    case Aria2Failure::unreachable:
    case Aria2Failure::refusedSecret:
    case Aria2Failure::httpError:
    case Aria2Failure::notJsonRpc:
    case Aria2Failure::notMade:
      return true;
    case Aria2Failure::none:
    case Aria2Failure::notUtf8:
    case Aria2Failure::notAGid:
    case Aria2Failure::aria2Error:
    case Aria2Failure::unexpected:
      return false;
  }
  return true;
}

Aria2Setting SettingToCheck(Aria2Failure failure) {
  switch (failure) {
    case Aria2Failure::refusedSecret:
      return Aria2Setting::secret;
    // Another program, or nothing, at the address; or an address of the wrong kind.
    case Aria2Failure::timedOut:
    case Aria2Failure::certificateRejected:
    case Aria2Failure::unreachable:
    case Aria2Failure::httpError:
    case Aria2Failure::notJsonRpc:
    case Aria2Failure::notMade:
      return Aria2Setting::rpcAddress;
    case Aria2Failure::none:
    case Aria2Failure::stopped:
    case Aria2Failure::notUtf8:
    case Aria2Failure::notAGid:
    case Aria2Failure::aria2Error:
    case Aria2Failure::unexpected:
      return Aria2Setting::none;
  }
  return Aria2Setting::none;
}

}  // namespace tessaly
