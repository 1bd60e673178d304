#include "ui/clipboard_watch.h"

#include <QClipboard>
#include <QGuiApplication>

#include "text/platform/clipboard.h"

namespace tessaly {

ClipboardWatch::ClipboardWatch(std::function<void(const std::string&)> take, bool on)
    : take_(std::move(take)), on_(on) {
  if (QClipboard* clipboard = QGuiApplication::clipboard())
    connect(clipboard, &QClipboard::dataChanged, this, &ClipboardWatch::Changed);
}

void ClipboardWatch::Changed() {
  if (!on_ || ClipboardHoldsOwnCopy()) return;
  const QClipboard* clipboard = QGuiApplication::clipboard();
  if (clipboard == nullptr) return;
  const QString text = clipboard->text(QClipboard::Clipboard);
  if (text.isEmpty()) return;
  ++taken_;
  take_(text.toStdString());
}

}  // namespace tessaly
