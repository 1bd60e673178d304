#pragma once
// How the steps and the handlers see the window: named control accesses and
// nothing else, so the steps run without a window in tests. Every access may
// come from any thread; an implementation applies a thread's accesses in the
// order issued, and a read sees what the user has typed by then.

#include <string_view>

#include "text/types.h"

namespace tessaly {

class WindowControls {
 public:
  virtual ~WindowControls() = default;

  virtual void SetEditText(std::string_view control, const Text& text) = 0;
  virtual Text ReadEditText(std::string_view control) = 0;
  virtual void SetLabelCaption(std::string_view control, const Text& caption) = 0;
  virtual void SetButtonDisabled(std::string_view control, bool disabled) = 0;
  // JPEG bytes; empty Bytes (or bytes that are no picture) remove the picture.
  virtual void SetPicture(std::string_view control, const Bytes& image) = 0;
  virtual bool ReadChecked(std::string_view control) = 0;
};

}  // namespace tessaly
