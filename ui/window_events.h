#pragma once
// What the window reports: exactly the events it handles, no others.

#include <string_view>

namespace tessaly {

class WindowEvents {
 public:
  virtual ~WindowEvents() = default;
  virtual void OnCreated() = 0;
  // The get-captcha button, a left or right press or a double click on the picture.
  virtual void OnGetCaptcha() = 0;
  // The get-address button, or Enter in the captcha box.
  virtual void OnGetAddress() = 0;
  // A double click on one of the three address boxes.
  virtual void OnCopyAddress(std::string_view box) = 0;
  // A press or double click on the home-page label.
  virtual void OnOpenHomePage() = 0;
  // The window is about to be destroyed.
  virtual void OnClosing() = 0;
};

}  // namespace tessaly
