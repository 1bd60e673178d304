#pragma once
// The HTML the demo service answers with: the service's pages, written as the
// real service writes them (the markers the tool reads), UTF-8.

#include <string>

#include "demo/demo_files.h"

namespace tessaly::demo {

// A whole page around `head` (inside <head>) and `body`.
std::string Page(const std::string& title, const std::string& head, const std::string& body);
// A file's download page: its description, its form and its captcha.
std::string DownloadPage(const DemoFile& file);
// The confirmation's answer for an accepted captcha: the three addresses of a
// file served from `origin`.
std::string ResultPage(const std::string& origin, const DemoFile& file);

}  // namespace tessaly::demo
