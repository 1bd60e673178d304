#pragma once
// What the information label says about a Thunder, FlashGet or QQ link, in the
// window's language: what was decoded, or why the link was refused. The
// decoder's own lines are English for the terminal; the window words the same
// values.

#include "handoff/wrapped_link.h"
#include "text/types.h"

namespace tessaly {

// One line: the wrappers taken off, outermost first, and the address shown.
Text DecodedLinkLine(const DecodedLink& link);

// One line that says why the link was not opened.
Text RefusedLinkLine(LinkRefusal refusal);

}  // namespace tessaly
