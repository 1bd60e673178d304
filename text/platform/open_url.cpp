#include "text/platform/open_url.h"

#include <QCoreApplication>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <memory>

#include "text/code_pages.h"

namespace tessaly {
namespace {
const QString kOpener = QStringLiteral("xdg-open");

QStringList ArgumentsFor(const Text& address) {
  // The address is one argument of its own, so nothing in it can act as a command.
  return {QString::fromStdU16String(GbkToUnicode(address))};
}
}  // namespace

void OpenUrl(const Text& address) { QProcess::startDetached(kOpener, ArgumentsFor(address)); }

void OpenUrlThen(const Text& address, std::function<void(OpenOutcome)> done) {
  // Owned by the application, not by a window: a browser that xdg-open waits
  // for outlives the window that asked.
  auto* opener = new QProcess(QCoreApplication::instance());
  opener->setProgram(kOpener);
  opener->setArguments(ArgumentsFor(address));
  opener->setStandardInputFile(QProcess::nullDevice());
  opener->setStandardOutputFile(QProcess::nullDevice());
  opener->setStandardErrorFile(QProcess::nullDevice());
  auto report = std::make_shared<std::function<void(OpenOutcome)>>(std::move(done));
  QObject::connect(opener, &QProcess::errorOccurred, opener,
                   [opener, report](QProcess::ProcessError error) {
                     if (error != QProcess::FailedToStart) return;
                     if (*report) (*report)(OpenOutcome::noHandler);
                     *report = nullptr;
                     opener->deleteLater();
                   });
  QObject::connect(opener, &QProcess::finished, opener,
                   [opener, report](int status, QProcess::ExitStatus how) {
                     const bool opened = how == QProcess::NormalExit && status == 0;
                     if (*report) (*report)(opened ? OpenOutcome::opened : OpenOutcome::failed);
                     *report = nullptr;
                     opener->deleteLater();
                   });
  opener->start();
}

}  // namespace tessaly
