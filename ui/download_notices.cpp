/*
 * Remembers the names of awaited downloads by gid and shows one message when such a download
 * completes or fails.
 */
#include "ui/download_notices.h"

#include <utility>

namespace tessaly {
namespace {

constexpr char kFinished[] = "下载完成";
constexpr char kFailed[] = "下载出错";

}  // namespace

DownloadNotices::DownloadNotices(Show show) : show_(std::move(show)) {}

void DownloadNotices::Expect(const std::string& gid, const QString& name) {
  // A gid already awaited keeps its first name.
  expected_.emplace(gid, name);
}

void DownloadNotices::Reported(const std::string& gid, Aria2State state) {
  if (!IsFinished(state)) return;
  const auto it = expected_.find(gid);
  if (it == expected_.end()) return;
  // Taken out before erase destroys the entry; erasing before the message means a repeated report
  // finds nothing.
  const QString name = std::move(it->second);
  expected_.erase(it);
  // Every other finished state (removed, forgotten, unknown) says nothing.
  if (state == Aria2State::complete)
    show_(QString::fromUtf8(kFinished), name);
  else if (state == Aria2State::error)
    show_(QString::fromUtf8(kFailed), name);
}

}  // namespace tessaly
