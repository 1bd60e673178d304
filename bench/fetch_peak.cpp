// Fetches one address and prints how far the process's peak resident memory
// rose while doing it: "<peak bytes> <body bytes>". With "--curl" it fetches
// with plain libcurl instead of TimedRequest. Run by web_bench as a child.
#include <curl/curl.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "text/text_ops.h"
#include "web/timed_request.h"

namespace {

long PeakKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return 0;
}

size_t Append(char* data, size_t size, size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const bool plainCurl = argc > 2 && std::string(argv[2]) == "--curl";
  curl_global_init(CURL_GLOBAL_DEFAULT);
  std::ofstream("/proc/self/clear_refs") << "5";  // start the peak from here
  const long before = PeakKiB();
  std::size_t bodySize = 0;
  if (plainCurl) {
    std::string body;
    CURL* easy = curl_easy_init();
    curl_easy_setopt(easy, CURLOPT_URL, argv[1]);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, Append);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
    curl_easy_perform(easy);
    curl_easy_cleanup(easy);
    bodySize = body.size();
  } else {
    tessaly::Text address(argv[1]);
    bodySize = tessaly::TimedRequest(address).view().size();
  }
  std::printf("%ld %zu\n", (PeakKiB() - before) * 1024, bodySize);
  return 0;
}
