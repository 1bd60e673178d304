#pragma once
// A window for the steps to run against in tests: it records every access in
// order and answers reads from texts the test sets, as a user would have typed.

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "workflow/window_controls.h"

namespace tessaly::testing {

struct Access {
  std::string kind;  // "read", "text", "caption", "disabled", "picture", "checked"
  std::string control;
  Bytes value;  // the text, caption or picture written; "1"/"0" for a state
};

class RecordingWindow : public WindowControls {
 public:
  void Type(std::string_view control, const Text& text) {
    std::lock_guard lock(mutex_);
    typed_[std::string(control)] = text;
  }

  std::vector<Access> Accesses() const {
    std::lock_guard lock(mutex_);
    return accesses_;
  }

  // The last value written to a control, as Text.
  Text Last(std::string_view control) const {
    std::lock_guard lock(mutex_);
    for (auto it = accesses_.rbegin(); it != accesses_.rend(); ++it)
      if (it->control == control && it->kind != "read") return Text(it->value.view());
    return {};
  }

  void SetEditText(std::string_view control, const Text& text) override {
    Record("text", control, Bytes(text.view()));
    std::lock_guard lock(mutex_);
    typed_[std::string(control)] = text;
  }
  Text ReadEditText(std::string_view control) override {
    Record("read", control, {});
    std::lock_guard lock(mutex_);
    return typed_[std::string(control)];
  }
  void SetLabelCaption(std::string_view control, const Text& caption) override {
    Record("caption", control, Bytes(caption.view()));
  }
  void SetButtonDisabled(std::string_view control, bool disabled) override {
    Record("disabled", control, Bytes(std::string_view(disabled ? "1" : "0")));
  }
  void SetPicture(std::string_view control, const Bytes& image) override {
    Record("picture", control, image);
  }
  bool ReadChecked(std::string_view control) override {
    Record("checked", control, {});
    return checked;
  }

  bool checked = true;

 private:
  void Record(std::string kind, std::string_view control, Bytes value) {
    std::lock_guard lock(mutex_);
    accesses_.push_back({std::move(kind), std::string(control), std::move(value)});
  }

  mutable std::mutex mutex_;
  std::vector<Access> accesses_;
  std::map<std::string, Text> typed_;
};

}  // namespace tessaly::testing
