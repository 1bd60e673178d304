// The values tessaly-cli quotes back in its error lines carry nothing a
// terminal would act on.

#include <gtest/gtest.h>

#include "cli/options.h"

namespace tessaly::cli {
namespace {

// Parses four command lines in process, each with the same hostile value in a different place, and
// searches the error text for the raw bytes of that value.
TEST(EchoedValues, ErrorLinesCarryNoControlOrBidiCharacter) {
  // The literal is split because a hex escape takes in all hex digits after it: unsplit, \x9B
  // would swallow the 2.
  const std::string hostile =
      "\x1b]52;c;ZXZpbA==\x07\xC2\x9B"
      "2J\xE2\x80\xAE\xE2\x81\xA6\xFF";
  const std::vector<std::vector<std::string>> commandLines = {
      {"--retries", hostile}, {"--jobs=" + hostile}, {"--print", hostile}, {"--" + hostile}};
  for (const auto& arguments : commandLines) {
    const ParsedCommandLine parsed = ParseCommandLine(arguments);
    ASSERT_FALSE(parsed.options.has_value());
    const std::string& error = parsed.error;
    SCOPED_TRACE(error);
    EXPECT_EQ(error.find('\x1b'), std::string::npos);
    EXPECT_EQ(error.find('\x07'), std::string::npos);
    EXPECT_EQ(error.find("\xC2\x9B"), std::string::npos);
    EXPECT_EQ(error.find("\xE2\x80\xAE"), std::string::npos);
    EXPECT_EQ(error.find("\xE2\x81\xA6"), std::string::npos);
    EXPECT_EQ(error.find('\xFF'), std::string::npos);
    // The readable rest survives behind a ? in place of the escape byte, so the searches above did
    // not pass on an error that left the value out.
    EXPECT_NE(error.find("?]52;c;ZXZpbA"), std::string::npos);
  }
}

}  // namespace
}  // namespace tessaly::cli
