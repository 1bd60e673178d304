#include "text/platform/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QString>
#include <QThread>

#include "text/code_pages.h"

namespace tessaly {
namespace {

// QClipboard lives on the GUI thread and must only be touched there.
QClipboard* GuiThreadClipboard() {
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  if (app == nullptr || QThread::currentThread() != app->thread()) return nullptr;
  return QGuiApplication::clipboard();
}

// The last text put on the clipboard here; the GUI thread's alone.
QString& LastOwnCopy() {
  static QString text;
  return text;
}

bool SetText(const QString& value) {
  QClipboard* clipboard = GuiThreadClipboard();
  if (clipboard == nullptr) return false;
  LastOwnCopy() = value;
  clipboard->setText(value, QClipboard::Clipboard);
  return clipboard->text(QClipboard::Clipboard) == value;
}

}  // namespace

bool SetClipboardText(const Text& text) {
  return SetText(QString::fromStdU16String(GbkToUnicode(text)));
}

bool SetClipboardUtf8(std::string_view text) {
  return SetText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

std::optional<std::string> OtherProgramsClipboardText() {
  const QClipboard* clipboard = GuiThreadClipboard();
  if (clipboard == nullptr || clipboard->ownsClipboard()) return std::nullopt;
  const QString text = clipboard->text(QClipboard::Clipboard);
  if (text.isEmpty() || text == LastOwnCopy()) return std::nullopt;
  return text.toStdString();
}

}  // namespace tessaly
