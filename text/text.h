#pragma once
// Everything the text toolkit offers without Qt, for callers that want it all.

#include "text/base64.h"
#include "text/bytes_ops.h"
#include "text/clock.h"
#include "text/code_pages.h"
#include "text/events.h"
#include "text/gbk_literal.h"
#include "text/markers.h"
#include "text/memory_file.h"
#include "text/registry_text.h"
#include "text/text_ops.h"
#include "text/types.h"
