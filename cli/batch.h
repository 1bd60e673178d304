#pragma once
// A list of page addresses resolved one after another, or up to `jobs` at
// once, all sharing the process's cookie store as the window does. Each
// address has its own retrieval state and window; a failed address is
// reported and the batch goes on. Output stays whole and in input order.

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "cli/address_result.h"
#include "cli/captcha_answer.h"
#include "cli/hand_off.h"
#include "cli/options.h"
#include "cli/resolve_address.h"
#include "cli/result_output.h"
#include "workflow/settings.h"

namespace tessaly::cli {

struct BatchOptions {
  int jobs = 1;
  ResolveOptions resolve;
  HandOffTarget handOff;  // each resolved file, right after its address step
};

// Called once per address, in input order, with its result.
using ResultSink = std::function<void(const AddressResult&)>;

// True when every address was resolved (and handed on, when asked).
bool RunBatch(const std::vector<std::string>& addresses, const Settings& settings,
              CaptchaSource& answers, const BatchOptions& options, const ResultSink& sink);

// The sink that writes each result to the two streams.
ResultSink StreamSink(const OutputStyle& style, std::FILE* out, std::FILE* err);

}  // namespace tessaly::cli
