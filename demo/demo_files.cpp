#include "demo/demo_files.h"

namespace tessaly::demo {

const std::vector<DemoFile>& DemoFiles() {
  static const std::vector<DemoFile> files = {
      {"1001", "年度报告.pdf", "年度报告.pdf 文件大小：2.4 MB 上传时间：2026-11-02", "9f3c1a7e"},
      {"1002", "holiday-photos.zip", "holiday-photos.zip 文件大小：58 MB 上传时间：2026-12-01",
       "44d0b2c5"},
      {"1003", "设计稿 v3.psd", "设计稿 v3.psd 文件大小：131 MB 上传时间：2026-12-14", "c07e9a11"},
  };
  return files;
}

const DemoFile* FindDemoFile(const std::string& id) {
  for (const DemoFile& file : DemoFiles())
    if (file.id == id) return &file;
  return nullptr;
}

std::string Base64(const std::string& bytes) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const auto at = [&](std::size_t k) {
      return k < bytes.size() ? static_cast<unsigned char>(bytes[k]) : 0u;
    };
    const unsigned group = at(i) << 16 | at(i + 1) << 8 | at(i + 2);
    out += kAlphabet[group >> 18 & 63];
    out += kAlphabet[group >> 12 & 63];
    out += i + 1 < bytes.size() ? kAlphabet[group >> 6 & 63] : '=';
    out += i + 2 < bytes.size() ? kAlphabet[group & 63] : '=';
  }
  return out;
}

std::string PlainAddress(const std::string& origin, const DemoFile& file) {
  return origin + "/download/" + file.id + "/" + file.hashKey + "/file" + file.id + ".bin";
}

// The download managers' usual wrappings of a plain address.
std::string ThunderAddress(const std::string& plain) {
  return "thunder://" + Base64("AA" + plain + "ZZ");
}

std::string FlashgetAddress(const std::string& plain, const DemoFile& file) {
  return "flashget://" + Base64("[FLASHGET]" + plain + "[FLASHGET]") + "&" + file.id;
}

}  // namespace tessaly::demo
