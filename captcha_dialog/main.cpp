// tessaly-captcha-dialog PICTURE: a captcha solver for tessaly-cli's
// --captcha-command that asks a person. It shows the JPEG picture enlarged,
// prints the typed code on standard output and ends with 0; on Cancel or
// Escape it prints nothing and ends with 1; 2 for a usage error or a picture
// it cannot read.

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "captcha_dialog/captcha_dialog.h"
#include "translation/translation.h"
#include "ui/picture_image.h"

namespace {

constexpr const char* kName = "tessaly-captcha-dialog";
// A captcha is a few kilobytes; anything far larger is no captcha.
constexpr qint64 kLargestPicture = 4 << 20;

const char* Usage() {
  return tessaly::Tr(
      "Usage: tessaly-captcha-dialog PICTURE\n"
      "Shows the captcha picture PICTURE (JPEG) enlarged in a dialog and prints the\n"
      "code typed there on standard output. Exit status: 0 with a code, 1 when the\n"
      "dialog is cancelled (Cancel or Escape), 2 for a picture that cannot be read.\n"
      "Meant for tessaly-cli --captcha-command tessaly-captcha-dialog.\n");
}

int Fail(const std::string& words) {
  std::fprintf(stderr, "%s: %s\n", kName, words.c_str());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  tessaly::UseUserLanguage();
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(Usage(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 2;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("%s %s\n", kName, TESSALY_VERSION);
    return std::fflush(stdout) == 0 ? 0 : 2;
  }
  if (argc != 2 || argv[1][0] == '\0') {
    std::fputs(Usage(), stderr);
    return 2;
  }

  // Qt takes its own options out of argv; the picture's path was read first.
  const QString path = QString::fromLocal8Bit(argv[1]);
  QApplication application(argc, argv);
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    return Fail(tessaly::Filled(tessaly::Tr("cannot open '%s': %s"),
                                {path.toStdString(), file.errorString().toStdString()}));
  const QByteArray bytes = file.read(kLargestPicture + 1);
  if (bytes.size() > kLargestPicture)
    return Fail(tessaly::Filled(tessaly::Tr("'%s' is too large for a captcha picture"),
                                {path.toStdString()}));
  const QImage picture = tessaly::JpegToImage(tessaly::Bytes(bytes.toStdString()));
  if (picture.isNull())
    return Fail(tessaly::Filled(tessaly::Tr("'%s' holds no JPEG picture that can be shown"),
                                {path.toStdString()}));

  tessaly::CaptchaDialog dialog(picture, QFileInfo(path).fileName());
  if (dialog.exec() != QDialog::Accepted) return 1;
  const QByteArray code = dialog.Code().toUtf8();
  if (std::fwrite(code.constData(), 1, code.size(), stdout) != static_cast<size_t>(code.size()) ||
      std::fputc('\n', stdout) == EOF || std::fflush(stdout) != 0)
    return Fail(tessaly::Filled(tessaly::Tr("cannot write the code: %s"), {std::strerror(errno)}));
  return 0;
}
