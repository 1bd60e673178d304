#pragma once
// What the information label says about a Thunder, FlashGet or QQ link or a
// page address taken from outside, in the window's language: what was
// decoded, or why the link or the address was refused. The decoder's and the
// page address rule's own lines are English for the terminal; the window words
// the same values.

#include "handoff/wrapped_link.h"
#include "text/types.h"
#include "web/page_address.h"

namespace tessaly {

// One line: the wrappers taken off, outermost first, and the address shown.
Text DecodedLinkLine(const DecodedLink& link);

// One line that says why the link was not opened.
Text RefusedLinkLine(LinkRefusal refusal);

// One line that says why an address that is no link was not taken as a page
// address.
Text RefusedAddressLine(PageAddressProblem problem);

}  // namespace tessaly
