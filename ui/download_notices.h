#pragma once
// Which downloads get a desktop notification when they end: those the
// downloads window handed to aria2, once each, when they finish or fail
// (removing one is the user's own doing: no word). Told of ends from
// wherever they are learnt (aria2's announcements, a refresh of the rows),
// it decides once.

#include <QString>
#include <functional>
#include <string>
#include <unordered_map>

#include "handoff/aria2_status.h"

namespace tessaly {

class DownloadNotices {
 public:
  // Shows one notification: its title and its text.
  using Show = std::function<void(const QString& summary, const QString& body)>;
  explicit DownloadNotices(Show show);

  // A download the window handed off, shown under `name`.
  void Expect(const std::string& gid, const QString& name);
  // What aria2 reports of `gid` now; a finished state ends its following.
  void Reported(const std::string& gid, Aria2State state);

 private:
  Show show_;
  std::unordered_map<std::string, QString> expected_;  // gid to name
};

}  // namespace tessaly
