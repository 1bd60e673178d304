#pragma once
// A whole retrieval against the demo service, run headless the way the
// window runs it: the captcha step, the user typing what the service drew,
// the address step.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "demo/demo_files.h"
#include "demo/demo_service.h"
#include "handoff/handoff_record.h"
#include "tests/support/recording_window.h"
#include "web/cookie_store.h"
#include "workflow/control_names.h"
#include "workflow/retrieval_steps.h"

namespace tessaly::testing {

class DemoRetrieval : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(service.Start());
    setenv("TESSALY_SERVICE_HOST", service.Host().c_str(), 1);
    ClearCookieStore();
  }
  void TearDown() override { unsetenv("TESSALY_SERVICE_HOST"); }

  // Resolves one file; `pageUrl` keeps the download page's address, which the
  // address step overwrites in the state.
  void Resolve(const std::string& fileId) {
    window.Type(controls::kPageAddressBox, Text("http://" + service.Host() + "/file/" + fileId));
    FetchCaptcha(state, window);
    pageUrl = state.Get(Field::pageUrl);
    window.Type(controls::kCaptchaBox, Text(service.LastCaptchaCode()));
    FetchAddresses(state, window);
    ASSERT_EQ(state.Get(Field::plainAddress),
              Text(demo::PlainAddress("http://" + service.Host(), File(fileId))));
  }

  // TODO(lead): stands in for the cookie store's listing of the cookies a
  // browser would send to an address, until that listing is in web/; then ask
  // the store for the unwrapped address instead.
  std::vector<CookiePair> CookiesFor(const std::string& fileId) const {
    const std::string session = service.SolvedSession(fileId);
    if (session.empty()) return {};
    return {{"PHPSESSID", Text(session)}};
  }

  static const demo::DemoFile& File(const std::string& fileId) {
    return *demo::FindDemoFile(fileId);
  }
  static std::string Content(const std::string& fileId) {
    return demo::FileContent(File(fileId), 0, File(fileId).size);
  }

  demo::DemoService service;
  RetrievalState state;
  RecordingWindow window;
  Text pageUrl;
};

}  // namespace tessaly::testing
