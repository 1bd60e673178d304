#include "text/platform/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QString>
#include <QThread>

#include "text/code_pages.h"

namespace tessaly {

bool SetClipboardText(const Text& text) {
  // QClipboard lives on the GUI thread and must only be touched there.
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  if (app == nullptr || QThread::currentThread() != app->thread()) return false;
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (clipboard == nullptr) return false;
  const QString value = QString::fromStdU16String(GbkToUnicode(text));
  clipboard->setText(value, QClipboard::Clipboard);
  return clipboard->text(QClipboard::Clipboard) == value;
}

}  // namespace tessaly
