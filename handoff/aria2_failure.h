#pragma once
// Why a call to aria2 gave no value, as a value, classified here once: each
// front end says it in its own language, and both decide alike whether it is
// about reaching aria2 at all or about the one download asked about.

namespace tessaly {

// Why a call gave no value, as a value: each front end says it in its own
// language.
enum class Aria2Failure {
  none,
  notUtf8,              // the record holds bytes JSON cannot carry
  notAGid,              // the id asked about is none of aria2's
  timedOut,             // no answer within the time-out
  stopped,              // the calling thread was stopped
  certificateRejected,  // the https address's certificate failed the check
  unreachable,          // no connection, or no HTTP answer
  refusedSecret,        // aria2 said "Unauthorized"
  aria2Error,           // aria2 refused the call; `aria2Words` says why
  httpError,            // an HTTP error status without a JSON-RPC error
  notJsonRpc,           // an answer that is no JSON-RPC
  unexpected,           // JSON-RPC of a shape no call gives
  notMade,              // the request could not be made at all
};

// Whether the failure is about reaching aria2 at all (the window's status
// line) rather than about the one download
// asked about (that row's own).
bool IsConnectionFailure(Aria2Failure failure);

// The setting a user can mend the failure with, if any.
enum class Aria2Setting { none, rpcAddress, secret };
Aria2Setting SettingToCheck(Aria2Failure failure);

}  // namespace tessaly
