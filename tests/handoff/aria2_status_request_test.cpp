// The status request as written: JSON aria2 reads, one tellStatus per ask in
// order, the token first, a gid that is no gid escaped rather than spliced
// in; and the cuts of a long list, each within half of aria2's request limit
// and at most as many rows as aria2 keeps results, however long the gids.
#include "handoff/aria2_status_request.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace tessaly {
namespace {

using Json = nlohmann::json;

TEST(Aria2StatusRequest, CallsAreJsonInOrderWithTheTokenFirst) {
  const std::vector<Aria2StatusAsk> asks = {
      {"00000000000000a1", true}, {"00000000000000a2", false}, {"\"],\"x\":[\"", true}};
  const std::string written = StatusCallsJson(asks, 1, 2, Json("token:s").dump() + ",");
  const Json calls = Json::parse(written, nullptr, false);
  ASSERT_FALSE(calls.is_discarded()) << written;
  ASSERT_TRUE(calls.is_array() && calls.size() == 1 && calls[0].size() == 2) << written;
  const Json& first = calls[0][0];
  EXPECT_EQ(first["methodName"], "aria2.tellStatus");
  EXPECT_EQ(first["params"][0], "token:s");
  EXPECT_EQ(first["params"][1], "00000000000000a2");
  const Json& keys = first["params"][2];
  EXPECT_EQ(std::count(keys.begin(), keys.end(), "files"), 0) << keys.dump();
  EXPECT_EQ(std::count(keys.begin(), keys.end(), "status"), 1) << keys.dump();
  // The hostile "gid" stays one string, and this row asks for its files.
  const Json& second = calls[0][1];
  EXPECT_EQ(second["params"][1], "\"],\"x\":[\"");
  EXPECT_EQ(std::count(second["params"][2].begin(), second["params"][2].end(), "files"), 1);
  // Without a secret there is no token.
  const Json bare = Json::parse(StatusCallsJson(asks, 0, 1, ""));
  EXPECT_EQ(bare[0][0]["params"][0], "00000000000000a1");
}

TEST(Aria2StatusRequest, EachCutStaysWithinAria2sLimits) {
  const std::string token = Json("token:" + std::string(200, 's')).dump() + ",";
  const struct {
    const char* name;
    std::string gid;
    std::size_t rows;
  } cases[] = {
      {"gids", "00000000000000a1", 20000},
      {"long odd gids", std::string(3000, '"'), 5000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Aria2StatusAsk> asks(c.rows, Aria2StatusAsk{c.gid, true});
    std::size_t covered = 0;
    while (covered < asks.size()) {
      const std::size_t count = ChunkFrom(asks, covered, token.size());
      ASSERT_GE(count, 1u);
      ASSERT_LE(count, 1000u);
      const std::string written = StatusCallsJson(asks, covered, count, token);
      // The envelope around the calls is well under a hundred bytes.
      EXPECT_LT(written.size() + 100, (2u << 20) / 2) << count;
      covered += count;
    }
    EXPECT_EQ(covered, asks.size());
  }
}

}  // namespace
}  // namespace tessaly
