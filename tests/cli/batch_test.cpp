// The batch in-process: RunBatch against the demo service with a captcha
// source in the test's hands, results taken by the sink as they come.
#include "cli/batch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "demo/demo_files.h"
#include "demo/demo_service.h"
#include "image/captcha_image.h"
#include "web/cookie_store.h"

namespace tessaly::cli {
namespace {

// Answers each captcha with the code the service drew for it, found by its
// picture as the captcha step receives it; answers for chosen files can be
// given up instead.
class DemoCodes : public CaptchaSource {
 public:
  explicit DemoCodes(demo::DemoService& service) {
    service.SetCaptchaObserver([this](const demo::IssuedCaptcha& captcha) {
      Bytes jpeg;
      if (!ReencodeImage(Bytes(captcha.png), 2, {}, &jpeg)) return;
      std::lock_guard lock(mutex_);
      codes_[jpeg.str()] = captcha.code;
    });
  }

  CaptchaAnswer Answer(const CaptchaQuestion& question) override {
    const int now = ++answering_;
    int most = mostAtOnce_.load();
    while (now > most && !mostAtOnce_.compare_exchange_weak(most, now)) {
    }
    CaptchaAnswer answer{.failure = "no such picture was drawn"};
    {
      std::lock_guard lock(mutex_);
      if (question.pageAddress.ends_with(givenUpFor))
        answer = {{}, "given up", true};
      else if (const auto code = codes_.find(question.picture.str()); code != codes_.end())
        answer = {code->second, {}, false};
    }
    --answering_;
    return answer;
  }

  int MostAtOnce() const { return mostAtOnce_; }
  std::string givenUpFor = "/never";  // set before the batch runs

 private:
  std::mutex mutex_;
  std::map<std::string, std::string> codes_;
  std::atomic<int> answering_{0};
  std::atomic<int> mostAtOnce_{0};
};

class BatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(service.Start());
    settings.serviceHost = Text(service.Host());
    ClearCookieStore();
  }

  std::string Page(const std::string& id) const {
    return "http://" + service.Host() + "/file/" + id;
  }

  std::string PlainOf(const std::string& id) const {
    return demo::PlainAddress("http://" + service.Host(), *demo::FindDemoFile(id));
  }

  // Runs the batch over `addresses` and keeps what the sink was given.
  bool Run(const std::vector<std::string>& addresses, int jobs) {
    BatchOptions options{jobs, {.retries = 0}};
    return RunBatch(ListSource(addresses), settings, codes, options,
                    [&](const AddressResult& result) { results.push_back(result); });
  }

  demo::DemoService service;
  DemoCodes codes{service};
  Settings settings;
  std::vector<AddressResult> results;  // only the sink, which runs one at a time, writes it
};

TEST_F(BatchTest, ResultsComeInInputOrderAndFailuresDoNotStopTheBatch) {
  const std::vector<std::string> addresses{
      Page("1003"), "http://127.0.0.1:1/file/1001", "", Page("1001"), Page("1002"), Page("1003"),
  };
  EXPECT_FALSE(Run(addresses, 3));
  ASSERT_EQ(results.size(), addresses.size());
  const AddressStatus expected[] = {
      AddressStatus::resolved, AddressStatus::pageFailed, AddressStatus::badAddress,
      AddressStatus::resolved, AddressStatus::resolved,   AddressStatus::resolved,
  };
  for (std::size_t i = 0; i < addresses.size(); ++i) {
    EXPECT_EQ(results[i].pageAddress, addresses[i]) << i;
    EXPECT_EQ(results[i].status, expected[i]) << i << ": " << results[i].error;
  }
  EXPECT_EQ(results[0].Get(Field::plainAddress).str(), PlainOf("1003"));
  EXPECT_EQ(results[3].Get(Field::plainAddress).str(), PlainOf("1001"));
  EXPECT_EQ(results[4].Get(Field::plainAddress).str(), PlainOf("1002"));
  EXPECT_LE(codes.MostAtOnce(), 3);
}

TEST_F(BatchTest, AllResolvedIsTrueOnlyWhenEveryAddressWas) {
  EXPECT_TRUE(Run({Page("1001"), Page("1002")}, 2));
  ASSERT_EQ(results.size(), 2u);
  EXPECT_TRUE(results[0].Succeeded() && results[1].Succeeded());
}

TEST_F(BatchTest, AnAnswerGivenUpEndsOnlyItsOwnAddress) {
  codes.givenUpFor = "/file/1002";
  EXPECT_FALSE(Run({Page("1001"), Page("1002"), Page("1003")}, 2));
  ASSERT_EQ(results.size(), 3u);
  EXPECT_EQ(results[0].status, AddressStatus::resolved) << results[0].error;
  EXPECT_EQ(results[1].status, AddressStatus::noAnswer) << results[1].error;
  EXPECT_EQ(results[2].status, AddressStatus::resolved) << results[2].error;
}

// A list read as the jobs need it: never more than twice the jobs' worth of
// addresses taken ahead of what was printed, however long the list is.
TEST_F(BatchTest, TheListIsReadOnlyAsFarAsTheJobsNeed) {
  constexpr int kJobs = 3;
  constexpr int kAddresses = 30;
  int taken = 0;
  std::atomic<int> printed{0};
  int mostAhead = 0;
  const AddressSource source = [&]() -> std::optional<std::string> {
    mostAhead = std::max(mostAhead, taken - printed.load());
    if (taken == kAddresses) return std::nullopt;
    ++taken;
    // An address that fails at once beside ones that take their time.
    return taken % 3 == 0 ? std::string() : Page(taken % 2 == 0 ? "1001" : "1002");
  };
  const bool allResolved = RunBatch(source, settings, codes, {kJobs, {.retries = 0}},
                                    [&](const AddressResult&) { ++printed; });
  EXPECT_FALSE(allResolved);
  EXPECT_EQ(printed.load(), kAddresses);
  EXPECT_LE(mostAhead, 2 * kJobs);
}

}  // namespace
}  // namespace tessaly::cli
