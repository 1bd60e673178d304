#pragma once
// The files the demo service offers, and the addresses it gives for them.

#include <string>
#include <vector>

namespace tessaly::demo {

struct DemoFile {
  std::string id;
  std::string name;         // UTF-8
  std::string description;  // UTF-8, as the page's description meta element
  std::string hashKey;
};

const std::vector<DemoFile>& DemoFiles();
const DemoFile* FindDemoFile(const std::string& id);

std::string Base64(const std::string& bytes);
// The addresses the result page carries for a file served from `origin`.
std::string PlainAddress(const std::string& origin, const DemoFile& file);
std::string ThunderAddress(const std::string& plain);
std::string FlashgetAddress(const std::string& plain, const DemoFile& file);

}  // namespace tessaly::demo
