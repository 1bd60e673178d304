#pragma once
// What every path of a hand-off through a redirect to another host must
// show: the service was asked with the session and answered with the
// redirect; the storage host served the file and never saw a cookie.

#include <gtest/gtest.h>

#include <string>

#include "demo/demo_service.h"
#include "demo/storage_host.h"

namespace tessaly::testing {

inline void ExpectSessionStayedAtService(const demo::DemoService& service,
                                         const demo::StorageHost& storage,
                                         const std::string& fileId) {
  const auto atService = service.DownloadRequests();
  ASSERT_FALSE(atService.empty());
  EXPECT_EQ(atService.back().status, 302);
  EXPECT_EQ(atService.back().cookie, "PHPSESSID=" + service.SolvedSession(fileId));
  const auto atStorage = storage.Requests();
  ASSERT_FALSE(atStorage.empty());
  EXPECT_EQ(atStorage.back().status, 200);
  for (const demo::DownloadRequest& request : atStorage) EXPECT_EQ(request.cookie, "");
}

}  // namespace tessaly::testing
