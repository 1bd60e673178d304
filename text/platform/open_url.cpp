#include "text/platform/open_url.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include "text/code_pages.h"

namespace tessaly {

void OpenUrl(const Text& address) {
  // The address is one argument of its own, so nothing in it can act as a command.
  QProcess::startDetached(QStringLiteral("xdg-open"),
                          {QString::fromStdU16String(GbkToUnicode(address))});
}

}  // namespace tessaly
