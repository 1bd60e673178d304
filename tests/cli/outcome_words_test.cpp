// The command line says what failed from the outcome each exchange recorded,
// in its own words: a service that refuses, cuts off, floods or answers with
// an error status is named as such at the step where it happened.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "cli/exchange_words.h"
#include "cli/resolve_address.h"
#include "tests/image/image_fixtures.h"
#include "tests/support/loopback_server.h"
#include "web/cookie_store.h"

namespace tessaly::cli {
namespace {

using tessaly::testing::Connection;
using tessaly::testing::RecordedRequest;
using Responder = std::function<void(const RecordedRequest&, Connection&)>;

void Page(const RecordedRequest&, Connection& connection) {
  connection.Respond(200,
                     "<meta name=\"description\" content=\"a.zip\" /><input hash_key\" "
                     "value=\"k\"/>");
}
void Picture(const RecordedRequest&, Connection& connection) {
  connection.Respond(
      200, tessaly::testing::DrawImage(tessaly::testing::FixtureFormat::Png, 100, 36).view());
}
Responder Status(int status) {
  return [status](const RecordedRequest&, Connection& connection) {
    connection.Respond(status, "<html>no</html>");
  };
}
void CutOff(const RecordedRequest&, Connection& connection) {
  connection.Send("HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\n<html>only the start");
}
void TooLarge(const RecordedRequest&, Connection& connection) {
  connection.Send("HTTP/1.1 200 OK\r\nContent-Length: 40000000\r\n\r\n<html>");
}
void NoAddress(const RecordedRequest&, Connection& connection) {
  connection.Respond(200, "<html>the captcha was wrong</html>");
}

class FixedAnswer : public CaptchaSource {
 public:
  CaptchaAnswer Answer(const CaptchaQuestion&) override { return {"abcd", {}, false}; }
};

struct WordsCase {
  const char* name;
  Responder page;  // nullptr: nothing listens on the service's port
  Responder captcha;
  Responder confirmation;
  AddressStatus status;
  const char* error;
};

void PrintTo(const WordsCase& row, std::ostream* out) { *out << row.name; }

class OutcomeWordsTest : public ::testing::TestWithParam<WordsCase> {
 protected:
  void SetUp() override { ClearCookieStore(); }

  tessaly::testing::LoopbackServer server{
      [](const RecordedRequest& request, Connection& connection) {
        const WordsCase& row = GetParam();
        if (request.target.rfind("/randcodeV2.php", 0) == 0)
          row.captcha(request, connection);
        else if (request.method == "POST")
          row.confirmation(request, connection);
        else
          row.page(request, connection);
      }};
};

TEST_P(OutcomeWordsTest, SaysWhatFailedWhere) {
  const std::string host =
      GetParam().page == nullptr ? "127.0.0.1:1" : "127.0.0.1:" + std::to_string(server.Port());
  FixedAnswer answers;
  const AddressResult result = ResolveAddress("http://" + host + "/file/1",
                                              {.serviceHost = Text(host)}, answers, {.retries = 0});
  EXPECT_EQ(result.status, GetParam().status) << StatusWord(result.status);
  EXPECT_EQ(result.error, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OutcomeWordsTest,
    ::testing::Values(
        WordsCase{
            "resolvedNeedsNoWords", Page, Picture,
            [](const RecordedRequest&, Connection& c) {
              c.Respond(
                  200,
                  "<a class=\"local\" href=\"aHR0cDovL2YuZXhhbXBsZS9hLnppcA==\" id=\"local_free");
            },
            AddressStatus::resolved, ""},
        WordsCase{"refusedConnection", nullptr, nullptr, nullptr, AddressStatus::pageFailed,
                  "the download page did not come: cannot connect to the service"},
        WordsCase{"pageStatus404", Status(404), Picture, Page, AddressStatus::pageFailed,
                  "the download page did not come: the service answered with HTTP status 404"},
        WordsCase{"pageCutOff", CutOff, Picture, Page, AddressStatus::pageFailed,
                  "the download page did not come: the service's answer was cut off"},
        WordsCase{"pageTooLarge", TooLarge, Picture, Page, AddressStatus::pageFailed,
                  "the download page did not come: the service's answer was too large and was "
                  "dropped"},
        WordsCase{"captchaStatus500", Page, Status(500), Page, AddressStatus::noCaptcha,
                  "no captcha picture came: the service answered with HTTP status 500"},
        WordsCase{"captchaCutOff", Page, CutOff, Page, AddressStatus::noCaptcha,
                  "no captcha picture came: the service's answer was cut off"},
        WordsCase{"captchaIsNoPicture", Page, NoAddress, Page, AddressStatus::noCaptcha,
                  "no captcha picture came"},
        WordsCase{"confirmationStatus500", Page, Picture, Status(500), AddressStatus::confirmFailed,
                  "the confirmation did not come: the service answered with HTTP status 500"},
        WordsCase{"confirmationCutOff", Page, Picture, CutOff, AddressStatus::confirmFailed,
                  "the confirmation did not come: the service's answer was cut off"},
        WordsCase{"confirmationWithoutAddress", Page, Picture, NoAddress,
                  AddressStatus::captchaRefused, "the service refused the captcha"}),
    [](const auto& info) { return info.param.name; });

// Every way an exchange can end has words of its own, and only an answered
// one has none; a time-out cannot be waited for here, so the words are read
// directly.
TEST(OutcomeWords, EveryEndIsNamed) {
  const struct {
    ExchangeOutcome outcome;
    const char* words;
  } cases[] = {
      {{ExchangeEnd::httpError, 404}, "the service answered with HTTP status 404"},
      {{ExchangeEnd::timedOut, 0}, "the service did not answer in time"},
      {{ExchangeEnd::couldNotConnect, 0}, "cannot connect to the service"},
      {{ExchangeEnd::cutOff, 200}, "the service's answer was cut off"},
      {{ExchangeEnd::tooLarge, 200}, "the service's answer was too large and was dropped"},
      {{ExchangeEnd::stopped, 0}, "the exchange was stopped"},
      {{ExchangeEnd::noLibrary, 0}, "libcurl (libcurl.so.4) cannot be loaded"},
      {{ExchangeEnd::blankAddress, 0}, "there was no address to send to"},
      {{ExchangeEnd::certificateRejected, 0}, "the service's TLS certificate was rejected"},
      {{ExchangeEnd::failed, 0}, "the request failed without an answer"},
  };
  for (const auto& row : cases) EXPECT_EQ(OutcomeWords(row.outcome).value_or("(none)"), row.words);
  EXPECT_FALSE(OutcomeWords({ExchangeEnd::answered, 200}));
}

}  // namespace
}  // namespace tessaly::cli

namespace tessaly::cli {
namespace {

// The captcha and the confirmation go to the service host of the settings,
// whatever host the page address names: one line says so when the two differ.
TEST(ServiceHostWarning, OneLineWhenThePageIsOnAnotherHost) {
  ClearCookieStore();
  tessaly::testing::LoopbackServer server([](const RecordedRequest&, Connection& connection) {
    connection.Respond(404, "<html>no</html>");
  });
  const std::string port = std::to_string(server.Port());
  FixedAnswer answers;
  const Settings settings{.serviceHost = Text("127.0.0.1:" + port)};
  const AddressResult other =
      ResolveAddress("http://user@Files.localhost:" + port + "/file/1", settings, answers, {});
  EXPECT_EQ(other.notes, std::vector<std::string>{"the page is on files.localhost:" + port +
                                                  ", but the captcha and the confirmation go to "
                                                  "127.0.0.1:" +
                                                  port + " (TESSALY_SERVICE_HOST)"});
  for (const std::string& same :
       {"http://127.0.0.1:" + port + "/file/1", "127.0.0.1:" + port + "/file/1"})
    EXPECT_TRUE(ResolveAddress(same, settings, answers, {}).notes.empty()) << same;
}

}  // namespace
}  // namespace tessaly::cli
