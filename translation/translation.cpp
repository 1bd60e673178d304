#include "translation/translation.h"

#include <libintl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <clocale>

namespace tessaly {
namespace {
constexpr const char* kDomain = "tessaly";

bool IsFolder(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The program's own folder, with its final '/'; empty when unknown.
std::string ProgramFolder() {
  char self[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", self, sizeof(self) - 1);
  if (length <= 0) return {};
  const std::string path(self, static_cast<std::size_t>(length));
  return path.substr(0, path.rfind('/') + 1);
}
}  // namespace

void UseUserLanguage(std::string_view fromInstalledProgram) {
  // Only the messages' category: numbers and everything else stay as the C
  // locale writes them, for whoever reads the output.
  if (std::setlocale(LC_MESSAGES, "") == nullptr) return;
  std::string folder = TESSALY_LOCALE_DIR;
  if (const std::string program = ProgramFolder(); !program.empty()) {
    for (const std::string_view relative :
         {std::string_view("../share/locale"), fromInstalledProgram}) {
      if (IsFolder(program + std::string(relative))) {
        folder = program + std::string(relative);
        break;
      }
    }
  }
  // Without the catalogue gettext answers the English text: nothing to check.
  bindtextdomain(kDomain, folder.c_str());
  bind_textdomain_codeset(kDomain, "UTF-8");
}

const char* Tr(const char* english) { return dgettext(kDomain, english); }

std::string Filled(std::string_view format, std::initializer_list<std::string_view> values) {
  std::string out;
  auto value = values.begin();
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 's' &&
        value != values.end()) {
      out += *value++;
      ++i;
    } else {
      out += format[i];
    }
  }
  return out;
}

}  // namespace tessaly
