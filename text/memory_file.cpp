/*
 * Keeps growable byte buffers, each with one position shared by reading and writing, in a registry
 * keyed by number. Every operation first looks its file up there, then works on the buffer without
 * the registry's lock. WriteData stores length-prefixed values that ReadData takes back in the
 * same order, while WriteText stores bare bytes meant for ReadLine. What was just written is read
 * back only after SeekToStart.
 */
#include "text/memory_file.h"

#include <climits>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <unordered_map>

#include "text/char_scan.h"

namespace tessaly {
namespace {

struct FileData {
  std::string bytes;
  std::size_t position = 0;
};

class Registry {
 public:
  FileNumber Open() {
    std::lock_guard lock(mutex_);
    if (next_ == INT_MAX) return 0;  // numbers are never reused, so they can run out
    const FileNumber number = ++next_;
    files_.emplace(number, std::make_shared<FileData>());
    return number;
  }

  // The shared pointer keeps the file alive for the caller even if CloseFile removes the entry in
  // the meantime.
  std::shared_ptr<FileData> Find(FileNumber number) {
    std::lock_guard lock(mutex_);
    auto it = files_.find(number);
    return it == files_.end() ? nullptr : it->second;
  }

  void Close(FileNumber number) {
    std::lock_guard lock(mutex_);
    files_.erase(number);
  }

 private:
  std::mutex mutex_;
  // The last number handed out. The first file gets 1, which leaves 0 free to mean failure.
  FileNumber next_ = 0;
  std::unordered_map<FileNumber, std::shared_ptr<FileData>> files_;
};

Registry& Files() {
  static auto* registry = new Registry();  // outlives threads still running at exit
  return *registry;
}

// Each value is stored as its length (4 bytes, little-endian) and its bytes.
void PutLength(std::string& out, std::uint32_t length) {
  // A length of 300 (0x012C) is stored as 2C 01 00 00.
  for (int k = 0; k < 4; ++k) out.push_back(static_cast<char>((length >> (8 * k)) & 0xFF));
}

bool GetLength(const std::string& in, std::size_t at, std::uint32_t& length) {
  // The size is tested first because the unsigned subtraction would wrap on fewer than four bytes.
  if (in.size() < 4 || at > in.size() - 4) return false;
  length = 0;
  for (int k = 0; k < 4; ++k)
    length |= static_cast<std::uint32_t>(static_cast<unsigned char>(in[at + k])) << (8 * k);
  return true;
}

bool WriteAt(FileData& file, std::string_view bytes) {
  try {
    const std::size_t end = file.position + bytes.size();
    // The buffer only grows: 5 bytes written at position 8 of 10 extend it to 13, while a write
    // that ends earlier leaves the bytes behind it alone.
    if (end > file.bytes.size()) file.bytes.resize(end);
    file.bytes.replace(file.position, bytes.size(), bytes);
    file.position = end;
    return true;
  } catch (const std::bad_alloc&) {
    return false;  // the position has not moved
  }
}

}  // namespace

FileNumber OpenMemoryFile() { return Files().Open(); }

bool WriteData(FileNumber number, const std::vector<Bytes>& values) {
  auto file = Files().Find(number);
  if (!file) return false;
  // The whole record is built before the file is touched, so an oversized value or failed
  // allocation leaves no partial record.
  std::string record;
  try {
    for (const Bytes& value : values) {
      if (value.view().size() > UINT32_MAX) return false;
      PutLength(record, static_cast<std::uint32_t>(value.view().size()));
      record.append(value.view());
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  return WriteAt(*file, record);
}

bool ReadData(FileNumber number, std::vector<Bytes>& values) {
  auto file = Files().Find(number);
  if (!file) return false;
  std::vector<Bytes> read;
  read.reserve(values.size());
  std::size_t at = file->position;
  for (std::size_t i = 0; i < values.size(); ++i) {
    std::uint32_t length = 0;
    if (!GetLength(file->bytes, at, length)) return false;
    at += 4;
    // GetLength has found four bytes here, so at is at most the size and the subtraction cannot
    // wrap.
    if (length > file->bytes.size() - at) return false;
    read.emplace_back(std::string_view(file->bytes).substr(at, length));
    at += length;
  }
  values = std::move(read);
  file->position = at;
  return true;
}

bool SeekToStart(FileNumber number) {
  auto file = Files().Find(number);
  if (!file) return false;
  file->position = 0;
  return true;
}

bool WriteText(FileNumber number, const Text& text) {
  auto file = Files().Find(number);
  return file && WriteAt(*file, text.view());
}

Text ReadLine(FileNumber number) {
  auto file = Files().Find(number);
  if (!file) return {};
  const std::string_view data = file->bytes;
  const std::size_t start = file->position;
  std::size_t i = start;
  while (i < data.size() && data[i] != '\n') i += scan::CharLength(data, i);
  // Clamping lets a last line without a line feed end at the end of the data. For "ab\r\ncd" the
  // first call returns "ab" and moves to 4, the second returns "cd" and moves to 6.
  const std::size_t lineEnd = std::min(i, data.size());
  file->position = std::min(lineEnd + 1, data.size());
  std::string_view line = data.substr(start, lineEnd - start);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return Text(line);
}

bool IsAtEnd(FileNumber number) {
  auto file = Files().Find(number);
  return !file || file->position >= file->bytes.size();
}

void CloseFile(FileNumber number) { Files().Close(number); }

}  // namespace tessaly
