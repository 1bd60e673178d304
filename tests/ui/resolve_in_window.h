#pragma once
// A demo file resolved in the real window as the user does it: the page
// address pasted, the captcha asked for, the code the service drew typed,
// the addresses asked for; and the plain box's 发送到 aria2.

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <memory>
#include <string>

#include "demo/demo_service.h"
#include "tests/ui/ui_test_support.h"
#include "ui/main_window.h"
#include "workflow/control_names.h"

namespace tessaly::testing {

// Fails the test (from the caller's ASSERT_NO_FATAL_FAILURE) when no captcha
// or no address comes.
inline void ResolveInWindow(MainWindow& window, demo::DemoService& service,
                            const std::string& fileId) {
  using namespace controls;
  Find<QLineEdit>(window, kPageAddressBox)
      ->setText(QString::fromStdString("http://" + service.Host() + "/file/" + fileId));
  Find<QPushButton>(window, kGetCaptchaButton)->click();
  ASSERT_TRUE(WaitUntil([&] { return !Find<QLabel>(window, kCaptchaPicture)->pixmap().isNull(); }));
  Find<QLineEdit>(window, kCaptchaBox)->setText(QString::fromStdString(service.LastCaptchaCode()));
  Find<QPushButton>(window, kGetAddressButton)->click();
  ASSERT_TRUE(WaitUntil([&] { return !Find<QLineEdit>(window, kPlainBox)->text().isEmpty(); }));
}

// The plain box's 发送到 aria2, as its menu offers it.
inline void SendPlainToAria2(MainWindow& window) {
  const std::unique_ptr<QMenu> menu(window.AddressMenu(controls::kPlainBox));
  for (QAction* action : menu->actions())
    if (action->text() == QString::fromUtf8("发送到 aria2")) action->trigger();
}

}  // namespace tessaly::testing
