#pragma once
// Everything the text toolkit offers, for callers that want it all.

#include "text/bytes_ops.h"
#include "text/gbk_literal.h"
#include "text/markers.h"
#include "text/text_ops.h"
#include "text/types.h"
