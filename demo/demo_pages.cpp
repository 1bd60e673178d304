#include "demo/demo_pages.h"

namespace tessaly::demo {

std::string Page(const std::string& title, const std::string& head, const std::string& body) {
  return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + title + "</title>\n" +
         head + "</head>\n<body>\n" + body + "\n</body></html>\n";
}

std::string DownloadPage(const DemoFile& file) {
  return Page(file.name + " - 文件下载",
              "<meta name=\"description\" content=\"" + file.description + "\" />\n",
              "<h1>" + file.name +
                  "</h1>\n<form action=\"/guest_loginV2.php\" method=\"post\">\n"
                  "<input type=\"hidden\" name=\"file_id\" value=\"" +
                  file.id +
                  "\"/>\n"
                  "<input type=\"hidden\" name=\"hash_key\" value=\"" +
                  file.hashKey +
                  "\"/>\n"
                  "<img src=\"/randcodeV2.php?fid=" +
                  file.id +
                  "\"/> <input name=\"randcode\"/>\n"
                  "<input type=\"image\" name=\"Comfirm\" src=\"/confirm.gif\"/>\n</form>");
}

std::string ResultPage(const std::string& origin, const DemoFile& file) {
  const std::string plain = PlainAddress(origin, file);
  return Page("下载地址", "",
              "<a class=\"local\" href=\"" + Base64(plain) +
                  "\" id=\"local_free\">普通下载</a>\n"
                  "<a href=\"#\" thunderHref=\"" +
                  ThunderAddress(plain) +
                  "\">迅雷不限速下载</a>\n"
                  "<a href=\"#\" onclick=\"Flashget_SetHref(this)\" fg=\"" +
                  FlashgetAddress(plain, file) + "\">快车不限速下载</a>");
}

}  // namespace tessaly::demo
