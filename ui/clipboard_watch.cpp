/*
 * While on, passes each text that other programs copy to the callback.
 */
#include "ui/clipboard_watch.h"

#include <QClipboard>
#include <QGuiApplication>

#include "text/platform/clipboard.h"

namespace tessaly {

ClipboardWatch::ClipboardWatch(std::function<void(const std::string&)> take, bool on)
    : take_(std::move(take)), on_(on) {
  // With this object as receiver, Qt ends the connection when the watch is destroyed.
  if (QClipboard* clipboard = QGuiApplication::clipboard())
    connect(clipboard, &QClipboard::dataChanged, this, &ClipboardWatch::Changed);
}

void ClipboardWatch::Changed() {
  if (!on_) return;
  const std::optional<std::string> text = OtherProgramsClipboardText();
  if (!text) return;
  ++taken_;
  take_(*text);
}

}  // namespace tessaly
