#include "handoff/aria2_input_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "handoff/aria2_handoff.h"
#include "handoff/record_request.h"
#include "web/thread.h"

namespace tessaly {
namespace {

void Option(std::string& text, std::string_view name, const std::string& value) {
  if (value.empty()) return;
  text.append("  ").append(name).append("=").append(value).append("\n");
}

// All of `bytes`; 0, or the error that stopped it.
int WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return written < 0 ? errno : EIO;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

}  // namespace

std::string Aria2InputText(const std::vector<HandoffRecord>& records) {
  std::string text;
  for (const HandoffRecord& record : records) {
    // The same one-line values the shell commands carry: no value can start
    // an entry or an option of its own.
    const RecordRequest request = RequestOf(record);
    text.append(request.address).append("\n");
    Option(text, "referer", request.referer);
    Option(text, "user-agent", request.agent);
    Option(text, "header", request.cookie);
    Option(text, "out", request.name);
    // A file that turns out to be a torrent or a metalink is saved, not
    // followed (with the Cookie line) wherever it points.
    Option(text, "follow-torrent", "false");
    Option(text, "follow-metalink", "false");
  }
  return text;
}

std::string WriteAria2InputFile(const std::string& path, const std::string& text) {
  const std::string failed = "cannot write the aria2 input file: ";
  std::string scratch = path + ".XXXXXX";
  // mkstemp makes the file 0600, O_EXCL, before any byte is in it.
  const int fd = ::mkostemp(scratch.data(), O_CLOEXEC);
  if (fd < 0) return failed + std::strerror(errno);
  int error = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0 ? 0 : errno;
  if (error == 0) error = WriteAll(fd, text);
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && std::rename(scratch.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(scratch.c_str());
    return failed + std::strerror(error);
  }
  return {};
}

Aria2InputSave SaveAria2InputFile(const std::string& path,
                                  const std::vector<HandoffRecord>& records) {
  Aria2InputSave save;
  std::vector<HandoffRecord> ready;
  for (const HandoffRecord& record : records) {
    Aria2Ready followed = RecordForAria2(record);
    if (followed.record) {
      ready.push_back(std::move(*followed.record));
    } else {
      save.leftOut.push_back(record.address + ": " + followed.error);
    }
  }
  // A stop (the window closing) must not leave a file with entries missing.
  if (CurrentThreadStopRequested()) {
    save.error = "stopped before the aria2 input file was written";
    return save;
  }
  save.error = WriteAria2InputFile(path, Aria2InputText(ready));
  if (save.error.empty()) save.written = ready.size();
  return save;
}

}  // namespace tessaly
