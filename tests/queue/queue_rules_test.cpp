#include <gtest/gtest.h>

#include <string>

#include "queue/address_picker.h"
#include "queue/address_queue.h"
#include "queue/page_verdict.h"
#include "tests/queue/picker_cases.h"
#include "workflow/retrieval_state.h"

namespace tessaly {
namespace {

std::vector<std::string> Addresses(const std::vector<PickedAddress>& picked) {
  std::vector<std::string> out;
  for (const PickedAddress& address : picked) out.push_back(address.address);
  return out;
}

class PickerTable : public ::testing::TestWithParam<testing::PickerCase> {};

TEST_P(PickerTable, PicksTheAddressesInOrderOnce) {
  EXPECT_EQ(Addresses(PickAddresses(GetParam().text)), GetParam().addresses);
}

INSTANTIATE_TEST_SUITE_P(Texts, PickerTable, ::testing::ValuesIn(testing::PickerCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AddressPicker, KindsFollowTheCommandLinesRule) {
  const std::vector<PickedAddress> picked =
      PickAddresses(testing::ForumPost("pan.example.com"));
  ASSERT_EQ(picked.size(), 4u);
  EXPECT_EQ(picked[0].kind, AddressKind::pageAddress);
  EXPECT_EQ(picked[3].kind, AddressKind::wrappedLink);
  for (const PickedAddress& address : picked)
    EXPECT_EQ(KindOfAddress(address.address), address.kind);
}

TEST(AddressPicker, AMillionLinesStopAtTheBound) {
  std::string text;
  for (int i = 0; i < 1'000'000; ++i) text += "http://a.example/file/" + std::to_string(i) + "\n";
  const std::vector<PickedAddress> picked = PickAddresses(text);
  ASSERT_EQ(picked.size(), kMostPickedAddresses);
  EXPECT_EQ(picked.back().address, "http://a.example/file/" + std::to_string(kMostPickedAddresses - 1));
}

TEST(AddressQueue, AddsOnlyNewAddressesAndKeepsOrder) {
  AddressQueue queue;
  EXPECT_EQ(queue.Add(PickAddresses("http://a.example/file/1 http://a.example/file/2")), 2u);
  EXPECT_EQ(queue.Add(PickAddresses("A.EXAMPLE/file/2 http://a.example/file/3")), 1u);
  ASSERT_EQ(queue.Size(), 3u);
  EXPECT_EQ(queue.At(2).address.address, "http://a.example/file/3");
  EXPECT_EQ(queue.RowOf(queue.At(1).id), 1u);
  queue.Remove(0);
  EXPECT_EQ(queue.RowOf(queue.At(0).id), 0u);
  // Removed, the address may come again.
  EXPECT_EQ(queue.Add(PickAddresses("http://a.example/file/1")), 1u);
}

TEST(AddressQueue, SkipRetryAndCopyFollowTheStates) {
  AddressQueue queue;
  queue.Add(PickAddresses("http://a.example/file/1 http://a.example/file/2 http://a.example/file/3"));
  queue.At(0).state = EntryState::resolved;
  queue.At(0).plain = Text("http://a.example/dl/1.rar");
  queue.At(2).state = EntryState::sentToAria2;
  queue.At(2).plain = Text("http://a.example/dl/3.rar");
  EXPECT_FALSE(queue.Skip(0));  // resolved stays resolved
  EXPECT_TRUE(queue.Skip(1));
  EXPECT_EQ(queue.At(1).failure, EntryFailure::skipped);
  EXPECT_EQ(queue.NextWaiting(), std::nullopt);
  EXPECT_EQ(queue.PlainAddresses(), "http://a.example/dl/1.rar\nhttp://a.example/dl/3.rar\n");
  EXPECT_EQ(queue.RetryFailed(), std::vector<std::size_t>{1});
  EXPECT_EQ(queue.NextWaiting(), 1u);
  EXPECT_EQ(queue.At(1).tries.Used(), 0);
}

TEST(CodeTries, TheCommandLinesNumberOfRetries) {
  CodeTries tries;
  EXPECT_EQ(tries.Allowed(), 3);  // one code and two new captchas after refusals
  EXPECT_TRUE(tries.RefusedOneMore());
  EXPECT_TRUE(tries.RefusedOneMore());
  EXPECT_FALSE(tries.RefusedOneMore());
  EXPECT_EQ(CodeTries(0).Allowed(), 1);
  EXPECT_EQ(CodeTries(-5).Allowed(), 1);
}

// What the steps left, and what the page comes to.
struct VerdictCase {
  const char* name;
  const char* hashKey;
  const char* pageText;
  std::optional<ExchangeOutcome> page;
  bool pictureCame;
  PageEnd end;
};

class CaptchaVerdicts : public ::testing::TestWithParam<VerdictCase> {};

TEST_P(CaptchaVerdicts, Judged) {
  const VerdictCase& c = GetParam();
  RetrievalState state;
  state.Set(Field::hashKey, Text(c.hashKey));
  state.Set(Field::pageText, Text(c.pageText));
  state.Record(Exchange::page, c.page);
  EXPECT_EQ(JudgeCaptchaStep(state, c.pictureCame).end, c.end);
}

const ExchangeOutcome kAnswered{ExchangeEnd::answered, 200};
const ExchangeOutcome kTimedOut{ExchangeEnd::timedOut, 0};

INSTANTIATE_TEST_SUITE_P(
    Steps, CaptchaVerdicts,
    ::testing::Values(VerdictCase{"PictureShown", "k", "page", kAnswered, true, PageEnd::going},
                      VerdictCase{"PageTimedOut", "", "timeout text", kTimedOut, false,
                                  PageEnd::pageFailed},
                      VerdictCase{"EmptyAnswer", "", "", kAnswered, false, PageEnd::pageFailed},
                      VerdictCase{"NoFilesPage", "", "<html>", kAnswered, true,
                                  PageEnd::noHashKey},
                      VerdictCase{"NoPicture", "k", "page", kAnswered, false,
                                  PageEnd::noCaptcha}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AddressVerdicts, RefusedResolvedAndFailed) {
  RetrievalState state;
  EXPECT_EQ(JudgeAddressStep(state).end, PageEnd::confirmFailed);  // never sent
  state.Record(Exchange::confirmation, kAnswered);
  state.Set(Field::plainAddress, Text("short"));
  EXPECT_EQ(JudgeAddressStep(state).end, PageEnd::codeRefused);
  state.Set(Field::plainAddress, Text("http://a.example/x.rar"));
  EXPECT_EQ(JudgeAddressStep(state).end, PageEnd::resolved);
  state.Record(Exchange::confirmation, kTimedOut);
  const PageVerdict failed = JudgeAddressStep(state);
  EXPECT_EQ(failed.end, PageEnd::confirmFailed);
  EXPECT_EQ(failed.failed->end, ExchangeEnd::timedOut);
}

}  // namespace
}  // namespace tessaly
