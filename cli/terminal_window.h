#pragma once
// The window's controls as the command line has them: the address box answers
// the page address, the captcha box the code the terminal or the solver gave,
// and whatever the steps write is kept for the driver to show in the terminal
// once the step has ended. One per address being resolved.

#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "workflow/window_controls.h"

namespace tessaly::cli {

class TerminalWindow : public WindowControls {
 public:
  explicit TerminalWindow(Text pageAddress);

  // What the captcha box answers from now on.
  void TypeCaptcha(const Text& code);
  // The caption written since the last call, if any.
  std::optional<Text> TakeCaption();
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
  std::optional<Text> caption_;
  Bytes picture_;
};

}  // namespace tessaly::cli
