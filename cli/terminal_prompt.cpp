/*
 * Asks for a captcha code on the controlling terminal, past whatever standard input and output are
 * tied to. The constructor opens the terminal once, and each question then builds its whole text,
 * writes it and reads one line back. A mutex is held from the building to the answer, so questions
 * from several threads take turns and their texts do not mix. Failures come back as words in the
 * answer.
 */
#include "cli/terminal_prompt.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "cli/interruption.h"
#include "cli/terminal_picture.h"
#include "cli/terminal_text.h"
#include "translation/translation.h"

namespace tessaly::cli {
namespace {
constexpr std::size_t kMaxCodeBytes = 256;  // more is kept out, not stored
constexpr int kDefaultColumns = 60;

// The picture's width leaves the terminal's last column free and stops at 60: 80 columns give 60,
// 40 give 39. A terminal that reports no size, or a width of 0, also gets 60.
int PictureColumns(int fd) {
  winsize size{};
  if (ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) return kDefaultColumns;
  return std::min<int>(kDefaultColumns, size.ws_col - 1);
}
}  // namespace

// O_NOCTTY keeps the open from changing the controlling terminal, and O_CLOEXEC keeps the
// descriptor out of programs started later. A failed open leaves fd_ at -1, which Answer checks
// before any use.
TerminalPrompt::TerminalPrompt() { fd_ = open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY); }

TerminalPrompt::~TerminalPrompt() {
  if (fd_ >= 0) close(fd_);
}

// write may take only part of the text or be interrupted by a signal, so the loop goes on from the
// first byte not yet written.
bool TerminalPrompt::Write(const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t written = write(fd_, text.data() + done, text.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    done += static_cast<std::size_t>(written);
  }
  return true;
}

// Reads byte by byte so that nothing after the newline is consumed. Input that ends before a
// newline counts as a failure, even when some bytes were read.
bool TerminalPrompt::ReadLine(std::string& line) {
  line.clear();
  for (;;) {
    char c = 0;
    const ssize_t got = read(fd_, &c, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    if (c == '\n') return true;
    // Bytes past the limit are still read up to the newline; left in the terminal, they would be
    // taken as the answer to the next question.
    if (line.size() < kMaxCodeBytes) line += c;
  }
}

CaptchaAnswer TerminalPrompt::Answer(const CaptchaQuestion& question) {
  if (fd_ < 0) return {{}, Tr("no terminal to ask the captcha on (use --captcha-command)"), true};
  std::lock_guard lock(mutex_);
  std::string text = "\n" + ShownInLine(question.pageAddress) + "\n";
  if (!question.description.empty()) text += ShownInLine(question.description, 400) + "\n";
  const TerminalPicture picture = DrawPictureForTerminal(question.picture, PictureColumns(fd_));
  if (!picture.output.empty()) NotePictureDrawn(fd_);
  if (!question.previousFailure.empty()) text += question.previousFailure + ".\n";
  text += picture.output.empty() ? Filled("(%s)\n", {Tr("the captcha picture cannot be shown here")})
                                 : picture.output;
  // Said once a run: the same terminal gives every captcha the same colours.
  if ((picture.output.empty() || picture.fewColours) && !suggestedElsewhere_) {
    suggestedElsewhere_ = true;
    text += picture.output.empty() ? "" : Tr("This terminal shows fewer than 256 colours. ");
    text += Tr("To see the captcha larger, run tessaly-cli with --captcha-command "
               "tessaly-captcha-dialog on a desktop, or with --captcha-file FILE and open FILE "
               "in a picture viewer.\n");
  }
  text += question.attempts > 1
              ? Filled(Tr("Captcha (try %s of %s, Enter alone for a new one): "),
                       {std::to_string(question.attempt), std::to_string(question.attempts)})
              : Tr("Captcha (Enter alone for a new one): ");
  if (!Write(text)) return {{}, Tr("cannot write to the terminal"), true};

  std::string line;
  if (!ReadLine(line)) return {{}, Tr("the terminal gave no captcha (end of input)"), true};
  const std::string code = TrimmedLine(line);
  // Enter alone, or a line of blanks only, asks for another captcha and is not an error.
  if (code.empty()) return {.newCaptcha = true};
  return {code, {}, false};
}

}  // namespace tessaly::cli
