#pragma once
// The files the demo service offers, the addresses it gives for them, and
// their content.

#include <cstdint>
#include <string>
#include <vector>

namespace tessaly::demo {

struct DemoFile {
  std::string id;
  std::string name;         // UTF-8
  std::string description;  // UTF-8, as the page's description meta element
  std::string hashKey;
  std::uint64_t size = 0;  // bytes served; the description states it rounded
};

// The files the service lists on its front page.
const std::vector<DemoFile>& DemoFiles();
// A numbered family it also answers for, unlisted: ids "2001" to "2100", small
// files, so that a batch of many addresses never resolves one file twice.
const std::vector<DemoFile>& NumberedDemoFiles();
// A listed or numbered file; none for any other id.
const DemoFile* FindDemoFile(const std::string& id);

// The tool's own encoder (text/base64.h), by the name the result page uses.
std::string Base64(const std::string& bytes);
// Every byte but the unreserved ones (letters, digits, "-._~") as %XX.
std::string PercentEncodeAll(const std::string& bytes);

// The addresses the result page carries for a file served from `origin`. The
// plain one ends with the file's name, its UTF-8 bytes percent-encoded, as a
// UTF-8 site writes its links.
std::string PlainAddress(const std::string& origin, const DemoFile& file);
std::string ThunderAddress(const std::string& plain);
std::string FlashgetAddress(const std::string& plain, const DemoFile& file);

// `length` bytes of the file's content from `offset` on: the same bytes for
// the same file every time, different between files.
std::string FileContent(const DemoFile& file, std::uint64_t offset, std::size_t length);

}  // namespace tessaly::demo
