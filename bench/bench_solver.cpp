// A captcha solver for the benchmarks that costs next to nothing: it reads
// the picture, finds the code the recorder filed under the picture's key in
// $TESSALY_BENCH_CODES, prints it and removes the file, so the folder stays
// small however long the list. Exit 3 when no code is filed for the picture.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "bench/picture_key.h"

namespace {

constexpr std::size_t kLargestPicture = 1 << 20;
char gPicture[kLargestPicture];

// The whole file into `buffer`; its size, or -1.
long ReadFile(const char* path, char* buffer, std::size_t capacity) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  std::size_t size = 0;
  for (;;) {
    const ssize_t got = read(fd, buffer + size, capacity - size);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 || (got > 0 && size + static_cast<std::size_t>(got) == capacity)) {
      close(fd);
      return -1;
    }
    if (got == 0) break;
    size += static_cast<std::size_t>(got);
  }
  return close(fd) == 0 ? static_cast<long>(size) : -1;
}

}  // namespace

int main(int argc, char** argv) {
  const char* dir = std::getenv(tessaly::bench::kCodeDirVariable);
  if (argc != 2 || dir == nullptr) return 2;
  const long size = ReadFile(argv[1], gPicture, sizeof gPicture);
  if (size < 0) return 2;
  char path[4096];
  const int length = std::snprintf(path, sizeof path, "%s/%s", dir,
                                   tessaly::bench::PictureKey(gPicture, size).text);
  if (length < 0 || static_cast<std::size_t>(length) >= sizeof path) return 2;
  char code[64];
  const long codeSize = ReadFile(path, code, sizeof code);
  if (codeSize <= 0 || unlink(path) != 0) return 3;
  for (std::size_t written = 0; written < static_cast<std::size_t>(codeSize);) {
    const ssize_t now = write(STDOUT_FILENO, code + written, codeSize - written);
    if (now < 0 && errno == EINTR) continue;
    if (now <= 0) return 1;
    written += static_cast<std::size_t>(now);
  }
  return 0;
}
