#pragma once
// The window's controls as the command line has them: the address box answers
// the page address, the captcha box the code the terminal or the solver gave,
// and the boxes and the picture the steps write are kept for the driver once
// the step has ended. The information label's lines are not kept: the driver
// reads how each exchange ended from the retrieval state. One per address
// being resolved.

#include <map>
#include <mutex>
#include <string>

#include "workflow/window_controls.h"

namespace tessaly::cli {

class TerminalWindow : public WindowControls {
 public:
  explicit TerminalWindow(Text pageAddress);

  // What the captcha box answers from now on.
  void TypeCaptcha(const Text& code);
  Bytes Picture() const;
  Text EditText(std::string_view control) const;

  void SetEditText(std::string_view control, const Text& text) override;
  Text ReadEditText(std::string_view control) override;
  void SetLabelCaption(std::string_view control, const Text& caption) override;
  void SetButtonDisabled(std::string_view control, bool disabled) override;
  void SetPicture(std::string_view control, const Bytes& image) override;
  bool ReadChecked(std::string_view control) override;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, Text, std::less<>> edits_;
  Bytes picture_;
};

}  // namespace tessaly::cli
