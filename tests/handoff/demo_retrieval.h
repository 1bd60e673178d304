#pragma once
// A whole retrieval against the demo service, run headless the way the
// window runs it: the captcha step, the user typing what the service drew,
// the address step.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "demo/demo_files.h"
#include "demo/demo_service.h"
#include "handoff/handoff_from_store.h"
#include "tests/support/recording_window.h"
#include "web/cookie_store.h"
#include "workflow/control_names.h"
#include "workflow/retrieval_steps.h"

namespace tessaly::testing {

class DemoRetrieval : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(service.Start());
    settings.serviceHost = Text(service.Host());
    ClearCookieStore();
  }

  // Resolves one file; `pageUrl` keeps the download page's address, which the
  // address step overwrites in the state.
  void Resolve(const std::string& fileId) {
    window.Type(controls::kPageAddressBox, Text("http://" + service.Host() + "/file/" + fileId));
    FetchCaptcha(state, window, settings);
    pageUrl = state.Get(Field::pageUrl);
    window.Type(controls::kCaptchaBox, Text(service.LastCaptchaCode()));
    FetchAddresses(state, window, settings);
    ASSERT_EQ(state.Get(Field::plainAddress),
              Text(demo::PlainAddress("http://" + service.Host(), File(fileId))));
  }

  // What the process's cookie store would send to the file's plain address.
  std::vector<CookiePair> CookiesFor(const std::string& fileId) const {
    return StoreCookiesFor(Text(demo::PlainAddress("http://" + service.Host(), File(fileId))));
  }

  static const demo::DemoFile& File(const std::string& fileId) {
    return *demo::FindDemoFile(fileId);
  }
  // The name a file is saved under: its own, with no "$" (aria2 would expand "${...}").
  static std::string SavedName(const std::string& fileId) {
    std::string name = File(fileId).name;
    std::replace(name.begin(), name.end(), '$', '_');
    return name;
  }
  static std::string Content(const std::string& fileId) {
    return demo::FileContent(File(fileId), 0, File(fileId).size);
  }

  demo::DemoService service;
  Settings settings;
  RetrievalState state;
  RecordingWindow window;
  Text pageUrl;
};

}  // namespace tessaly::testing
