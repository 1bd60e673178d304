// The record handed to aria2 for where a redirect chain ended, from any
// address a peer's Location could name: http or https only, a host a
// downloader reads one way, request-line bytes only, and the start's name.
#include <optional>
#include <string>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "handoff/aria2_handoff.h"
#include "handoff/contacted_host.h"
#include "text/ascii_case.h"
#include "web/redirect_chain.h"

using namespace tessaly;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<Text> parts = fuzz::SplitAtZero(data, size, 4);
  const std::string finalAddress = parts[0].str();
  HandoffRecord start{"http://page.example/f.bin", parts[1].str(), "agent", "", parts[2].str()};
  start.withSession = true;
  const std::vector<CookiePair> cookies = {{Text("sid"), parts[3]}};

  const bool followable = StartsWithIgnoringAsciiCase(finalAddress, "http://") ||
                          StartsWithIgnoringAsciiCase(finalAddress, "https://");
  fuzz::Require(IsFollowableRedirect(finalAddress) == followable);
  const std::optional<HandoffRecord> record = RecordAtChainEnd(start, finalAddress, cookies);
  if (!record) return 0;
  fuzz::Require(followable);
  fuzz::Require(StartsWithIgnoringAsciiCase(record->address, "http://") ||
                StartsWithIgnoringAsciiCase(record->address, "https://"));
  fuzz::Require(ContactedAddressOf(record->address).has_value());
  for (const char c : record->address)
    fuzz::Require(static_cast<unsigned char>(c) > 0x20 && static_cast<unsigned char>(c) < 0x7F);
  for (const char c : record->cookies)
    fuzz::Require(static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7F);
  fuzz::Require(record->fileName == start.fileName && record->withSession);
  return 0;
}
