#pragma once
// The header text a request goes out with: the caller's lines, completed with
// the system's defaults, and the agent text.

#include "text/types.h"

namespace tessaly {

// The trimmed value of the caller's "User-Agent:" line, or the default agent.
Text AgentFor(const Text& headers);

// The caller's header text with the defaults appended, in this order, each
// only when the caller's text lacks it (searched ignoring case): Accept (any
// line whose name begins with "Accept" suppresses it), Referer (the request's
// own address; "RefererNo" is removed instead and suppresses it) and
// Accept-Language. A POST with a body then gets Content-Type and
// Content-Length; last comes the Cookie line, when cookies are given.
Text CompleteHeaders(const Text& headers, const Text& address, const Text& method, int bodyLength,
                     const Text& cookies);

}  // namespace tessaly
