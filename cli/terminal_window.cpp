/*
 * Stands in for a window by keeping edit texts in a map by control name and one picture beside
 * them. Steps write through the setters and the driver reads copies through the getters, both
 * under one mutex, so they may run on different threads.
 */
#include "cli/terminal_window.h"

#include <utility>

#include "workflow/control_names.h"

namespace tessaly::cli {

TerminalWindow::TerminalWindow(Text pageAddress) {
  edits_[std::string(controls::kPageAddressBox)] = std::move(pageAddress);
}

void TerminalWindow::TypeCaptcha(const Text& code) {
  std::lock_guard lock(mutex_);
  edits_[std::string(controls::kCaptchaBox)] = code;
}

Bytes TerminalWindow::Picture() const {
  std::lock_guard lock(mutex_);
  return picture_;
}

Text TerminalWindow::EditText(std::string_view control) const {
  std::lock_guard lock(mutex_);
  // The map's transparent comparison finds a string_view without building a string; a box never
  // written reads as empty text.
  const auto it = edits_.find(control);
  return it == edits_.end() ? Text() : it->second;
}

void TerminalWindow::SetEditText(std::string_view control, const Text& text) {
  std::lock_guard lock(mutex_);
  edits_[std::string(control)] = text;
}

Text TerminalWindow::ReadEditText(std::string_view control) { return EditText(control); }

void TerminalWindow::SetLabelCaption(std::string_view, const Text&) {}

// The terminal has no buttons: the driver decides what runs next.
void TerminalWindow::SetButtonDisabled(std::string_view, bool) {}

void TerminalWindow::SetPicture(std::string_view control, const Bytes& image) {
  std::lock_guard lock(mutex_);
  // Pictures for other controls are dropped, so they cannot replace the captcha.
  if (control == controls::kCaptchaPicture) picture_ = image;
}

// Nothing to tick: the command line opens no page on exit.
bool TerminalWindow::ReadChecked(std::string_view) { return false; }

}  // namespace tessaly::cli
