// What `tessaly` makes of an address among its arguments: the one it hands
// over before loading Qt, and the one the window takes after Qt's options.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/command_line.h"

namespace tessaly::app {
namespace {

// Tables of argument lists run through two functions: ParseCommandLine, which gives an action, the
// addresses and an error text, and AddressesAlone, which gives a list only when the arguments hold
// nothing but addresses. A link is accepted by its scheme even when the rest cannot be decoded.
// One unfit argument spoils the whole list, so no row expects a part of it.
TEST(CommandLineAddressTest, AddressesAreTakenAndAnythingElseIsAUsageError) {
  struct Row {
    const char* name;
    std::vector<std::string> arguments;
    CommandAction action;
    std::vector<std::string> addresses;
  };
  const Row rows[] = {
      {"nothing", {}, CommandAction::run, {}},
      {"a link",
       {"thunder://QUFodHRwOi8vYS9aWg=="},
       CommandAction::run,
       {"thunder://QUFodHRwOi8vYS9aWg=="}},
      {"a refused link is still the window's to refuse",
       {"qqdl://%%%"},
       CommandAction::run,
       {"qqdl://%%%"}},
      {"a page after --",
       {"--", "http://a.example/file/1"},
       CommandAction::run,
       {"http://a.example/file/1"}},
      {"several addresses make a queue",
       {"http://a.example/file/1", "thunder://QUFodHRwOi8vYS9aWg==", "b.example/file/2"},
       CommandAction::run,
       {"http://a.example/file/1", "thunder://QUFodHRwOi8vYS9aWg==", "b.example/file/2"}},
      {"a word among addresses", {"http://a.example/file/1", "word"}, CommandAction::usageError, {}},
      {"a page without a scheme, as tessaly-cli takes it",
       {"a.example/file/1"},
       CommandAction::run,
       {"a.example/file/1"}},
      {"any host after http://",
       {"http://files/file/1"},
       CommandAction::run,
       {"http://files/file/1"}},
      {"a word", {"some-word"}, CommandAction::usageError, {}},
      {"ftp is no page", {"ftp://a.example/f"}, CommandAction::usageError, {}},
      {"an option-like word after --", {"--", "-x"}, CommandAction::usageError, {}},
      {"help wins", {"some-word", "--help"}, CommandAction::help, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const CommandLine line = ParseCommandLine(row.arguments, /*strict=*/true);
    EXPECT_EQ(line.action, row.action);
    EXPECT_EQ(line.addresses, row.addresses);
  }
}

// The reason is the page address rule's, in tessaly-cli's words.
TEST(CommandLineAddressTest, AUsageErrorSaysWhyTheArgumentIsNoAddress) {
  EXPECT_EQ(ParseCommandLine({"some-word"}, true).error,
            "unexpected argument 'some-word': the page address names no host");
  // Here the scheme is what fails, so the reason differs from the one for a bare word.
  EXPECT_EQ(ParseCommandLine({"ftp://a.example/f"}, true).error,
            "unexpected argument 'ftp://a.example/f': the page address is no http or https "
            "address");
}

TEST(CommandLineAddressTest, HandedOverBeforeQtOnlyWhenQtHasNothingToTake) {
  struct Row {
    const char* name;
    std::vector<std::string> arguments;
    // No value and an empty list mean different things: the empty list still raises the open
    // window, while nullopt means nothing is handed over at this point. A row has to spell List{},
    // as a bare {} would make the optional itself empty.
    std::optional<std::vector<std::string>> addresses;
  };
  using List = std::vector<std::string>;
  // The 65 is written out, so it has to grow with the number of addresses one message may carry.
  const Row rows[] = {
      {"nothing: raise the open window", {}, List{}},
      {"only --", {"--"}, List{}},
      {"a link", {"thunder://QUFodHRwOi8vYS9aWg=="}, List{"thunder://QUFodHRwOi8vYS9aWg=="}},
      {"a page after --", {"--", "http://a.example/"}, List{"http://a.example/"}},
      {"Qt options first", {"-style", "fusion", "http://a.example/"}, std::nullopt},
      {"two addresses", {"http://a.example/", "http://b.example/"},
       List{"http://a.example/", "http://b.example/"}},
      {"an address and a word", {"http://a.example/", "word"}, std::nullopt},
      {"more than one message carries", List(65, "http://a.example/"), std::nullopt},
      {"a page without a scheme", {"a.example/file/1"}, List{"a.example/file/1"}},
      {"a word", {"some-word"}, std::nullopt},
      {"an option", {"--bogus"}, std::nullopt},
      {"help", {"--help"}, std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(AddressesAlone(row.arguments), row.addresses);
  }
}

}  // namespace
}  // namespace tessaly::app
