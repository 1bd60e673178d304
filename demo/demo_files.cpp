#include "demo/demo_files.h"

#include <cctype>

#include "text/base64.h"

namespace tessaly::demo {

const std::vector<DemoFile>& DemoFiles() {
  // Built once and never changed afterwards, so pointers to its entries stay valid while requests
  // are served.
  static const std::vector<DemoFile> files = {
      {"1001", "年度报告.pdf", "年度报告.pdf 文件大小：2.4 MB 上传时间：2026-11-02", "9f3c1a7e",
       2516582},
      {"1002", "holiday-photos.zip", "holiday-photos.zip 文件大小：580 KB 上传时间：2026-12-01",
       "44d0b2c5", 593920},
      {"1003", "设计稿 v3.psd", "设计稿 v3.psd 文件大小：1.3 MB 上传时间：2026-12-14", "c07e9a11",
       1363149},
      // A name that a careless shell command would split or run. (No double
      // quote: the page carries the name inside a double-quoted attribute.)
      {"1004", "it's $(notes) `v2`; 读我.txt",
       "it's $(notes) `v2`; 读我.txt 文件大小：40 KB 上传时间：2027-01-05", "5be2d0f4", 40960},
  };
  return files;
}

const std::vector<DemoFile>& NumberedDemoFiles() {
  static const std::vector<DemoFile> files = [] {
    std::vector<DemoFile> numbered;
    for (int number = 2001; number <= 2100; ++number) {
      const std::string id = std::to_string(number);
      const std::string name = "part-" + id + ".bin";
      // Number 2001 gives the name "part-2001.bin" and the key "a02001ef".
      numbered.push_back(
          {id, name, name + " 文件大小：4 KB 上传时间：2027-02-01", "a0" + id + "ef", 4096});
    }
    return numbered;
  }();
  return files;
}

const DemoFile* FindDemoFile(const std::string& id) {
  for (const auto* family : {&DemoFiles(), &NumberedDemoFiles()})
    for (const DemoFile& file : *family)
      if (file.id == id) return &file;
  return nullptr;
}

std::string Base64(const std::string& bytes) { return EncodeBase64(bytes); }

std::string PercentEncodeAll(const std::string& bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char byte : bytes) {
    // std::isalnum needs a non-negative value, and the table index below would go negative for
    // UTF-8 bytes held in a signed char.
    const auto code = static_cast<unsigned char>(byte);
    if (std::isalnum(code) || byte == '-' || byte == '.' || byte == '_' || byte == '~') {
      out += byte;
    } else {
      out += '%';
      out += kHex[code >> 4];
      out += kHex[code & 0x0F];
    }
  }
  return out;
}

std::string PlainAddress(const std::string& origin, const DemoFile& file) {
  return origin + "/download/" + file.id + "/" + file.hashKey + "/" + PercentEncodeAll(file.name);
}

// The download managers' usual wrappings of a plain address.
std::string ThunderAddress(const std::string& plain) {
  return "thunder://" + Base64("AA" + plain + "ZZ");
}

std::string FlashgetAddress(const std::string& plain, const DemoFile& file) {
  // The id follows the "&" outside the Base64 text, so a reader must cut it off before decoding.
  return "flashget://" + Base64("[FLASHGET]" + plain + "[FLASHGET]") + "&" + file.id;
}

// Any slice equals the same part of the whole file, which lets ranges be served separately. The
// file's size is not checked here: the caller keeps offset and length within it.
std::string FileContent(const DemoFile& file, std::uint64_t offset, std::size_t length) {
  std::uint64_t seed = 1469598103934665603ull;  // FNV-1a of the id
  for (const char byte : file.id)
    seed = (seed ^ static_cast<unsigned char>(byte)) * 1099511628211ull;
  std::string out;
  out.reserve(length);
  for (std::uint64_t at = offset; at < offset + length; ++at) {
    // splitmix64 of the 8-byte block the position falls in
    std::uint64_t mixed = seed + (at / 8 + 1) * 0x9E3779B97F4A7C15ull;
    mixed = (mixed ^ (mixed >> 30)) * 0xBF58476D1CE4E5B9ull;
    mixed = (mixed ^ (mixed >> 27)) * 0x94D049BB133111EBull;
    mixed ^= mixed >> 31;
    // Picks one byte of the block's eight, lowest first: position 10 lies in the second block at
    // byte 2, so the shift is 16 bits.
    out += static_cast<char>(mixed >> (at % 8 * 8) & 0xFF);
  }
  return out;
}

}  // namespace tessaly::demo
