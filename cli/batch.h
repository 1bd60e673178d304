#pragma once
// A list of page addresses resolved one after another, or up to `jobs` at
// once, all sharing the process's cookie store as the window does. Each
// address has its own retrieval state and window; a failed address is
// reported and the batch goes on. Output stays whole and in input order.
// The list is read as the jobs need it and a result is kept only until it is
// printed, so memory does not grow with the list's length.

#include <cstdio>
#include <functional>
#include <optional>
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

// The next address of the list, none once it has ended. Called by one job at
// a time.
using AddressSource = std::function<std::optional<std::string>()>;

// Called once per address, in input order, with its result.
using ResultSink = std::function<void(const AddressResult&)>;

// True when every address was resolved (and handed on, when asked).
bool RunBatch(const AddressSource& addresses, const Settings& settings, CaptchaSource& answers,
              const BatchOptions& options, const ResultSink& sink);

// The addresses of a list already in memory (the command line's), in order.
AddressSource ListSource(const std::vector<std::string>& addresses);

// The sink that writes each result to the two streams.
ResultSink StreamSink(const OutputStyle& style, std::FILE* out, std::FILE* err);

}  // namespace tessaly::cli
