// tessaly-cli: the window's two steps from a terminal or a script.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/address_input.h"
#include "cli/aria2_words.h"
#include "cli/batch.h"
#include "cli/batch_progress.h"
#include "cli/cli_settings.h"
#include "cli/download_wait.h"
#include "cli/interruption.h"
#include "cli/options.h"
#include "cli/solver_command.h"
#include "cli/terminal_prompt.h"
#include "cli/terminal_text.h"
#include "translation/translation.h"
#include "workflow/settings.h"

namespace {

using namespace tessaly::cli;

constexpr int kAllResolved = 0;
constexpr int kSomeFailed = 1;
constexpr int kUsageError = 2;

int UsageError(const std::string& message) {
  std::fprintf(stderr, "tessaly-cli: %s\n",
               tessaly::Filled(tessaly::Tr("%s (see tessaly-cli --help)"), {message}).c_str());
  return kUsageError;
}

// Where the addresses come from: the command line, --input or standard input.
// A file is opened here; its lines are read as the batch asks for them.
class AddressList {
 public:
  // False, with the reason, when there is nothing to read from.
  bool Open(const Options& options, std::string& error) {
    if (!options.addresses.empty()) {
      source_ = ListSource(options.addresses);
      return true;
    }
    if (options.inputFile.empty() || options.inputFile == "-") {
      if (options.inputFile.empty() && isatty(STDIN_FILENO)) {
        error = tessaly::Tr("no page address given");
        return false;
      }
      name_ = tessaly::Tr("standard input");
      Read(stdin);
      return true;
    }
    file_.reset(std::fopen(options.inputFile.c_str(), "rb"));
    if (!file_) {
      error = tessaly::Filled(tessaly::Tr("cannot open '%s': %s"),
                              {ShownInLine(options.inputFile), std::strerror(errno)});
      return false;
    }
    name_ = "'" + ShownInLine(options.inputFile) + "'";
    Read(file_.get());
    return true;
  }

  const AddressSource& Source() const { return source_; }
  // How many addresses the list gave so far.
  std::size_t Count() const { return count_; }
  const std::string& Name() const { return name_; }

  // Why the list ended early; empty when it was read to its end.
  std::string ReadError() const {
    return reader_ && reader_->Failed() ? tessaly::Filled(tessaly::Tr("cannot read %s: %s"),
                                                          {name_, std::strerror(readErrno_)})
                                        : std::string();
  }

 private:
  void Read(std::FILE* input) {
    reader_.emplace(input);
    source_ = [this] {
      std::optional<std::string> address = reader_->Next();
      if (reader_->Failed()) readErrno_ = errno;
      if (address) ++count_;
      return address;
    };
  }

  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file_{nullptr, &std::fclose};
  std::optional<AddressReader> reader_;
  AddressSource source_;
  std::string name_;
  int readErrno_ = 0;
  std::size_t count_ = 0;
};

// Whether the two descriptors are the same terminal: what is written to one
// lands on the screen of the other.
bool SameTerminal(int fd, int terminalFd) {
  struct stat one {};
  struct stat other {};
  return isatty(fd) && fstat(fd, &one) == 0 && fstat(terminalFd, &other) == 0 &&
         one.st_rdev == other.st_rdev;
}

}  // namespace

int main(int argc, char** argv) {
  // The terminal's character set decides whether pictures may use block symbols.
  std::setlocale(LC_CTYPE, "");
  tessaly::UseUserLanguage();
  // Before any other thread starts: they all inherit the blocked signals.
  if (!StartInterruptionWatch()) {
    std::fprintf(stderr, "tessaly-cli: %s\n", tessaly::Tr("cannot watch for Ctrl-C"));
    return 1;
  }

  const ParsedCommandLine parsed =
      ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  if (!parsed.options) return UsageError(parsed.error);
  const Options& options = *parsed.options;
  if (options.help) {
    std::fputs(HelpText().c_str(), stdout);
    return kAllResolved;
  }
  if (options.version) {
    std::fputs(VersionText().c_str(), stdout);
    return kAllResolved;
  }

  AddressList addresses;
  if (std::string error; !addresses.Open(options, error)) return UsageError(error);

  const tessaly::Settings settings = ReadCliSettings(options.aria2 || options.wait);
  std::unique_ptr<CaptchaSource> answers;
  if (options.captchaCommand.empty()) {
    answers = std::make_unique<TerminalPrompt>();
  } else {
    // Said once here, not once per address.
    if (std::string problem = SolverProgramProblem(options.captchaCommand); !problem.empty()) {
      std::fprintf(stderr, "tessaly-cli: %s\n", problem.c_str());
      return kUsageError;
    }
    answers = std::make_unique<SolverCommand>(options.captchaCommand,
                                              std::chrono::seconds(options.captchaTimeoutSeconds));
  }

  // The daemon is asked first: no captcha is solved for files it cannot take.
  std::optional<tessaly::Aria2Client> aria2;
  if (options.aria2) {
    aria2.emplace(tessaly::Aria2Endpoint{settings.aria2Rpc.str(), settings.aria2Secret.str(),
                                         settings.downloadDir.str()});
    if (const auto version = aria2->Version(); !version.ok()) {
      std::fprintf(stderr, "tessaly-cli: %s\n", Aria2FailureWords(version).c_str());
      return kSomeFailed;
    }
  }

  // Ends are heard from before the first hand-off, so that none is missed.
  std::optional<tessaly::Aria2Follower> follower;
  if (options.wait) {
    follower.emplace(tessaly::Aria2Endpoint{settings.aria2Rpc.str(), settings.aria2Secret.str(),
                                            settings.downloadDir.str()});
    follower->Listen();
  }

  BatchOptions batch{options.jobs, {options.retries, options.captchaFile}};
  batch.handOff = {options.print, aria2 ? &*aria2 : nullptr};
  const ResultSink streams =
      StreamSink({options.format, options.print, options.aria2}, stdout, stderr);
  const bool errTerminal = isatty(STDERR_FILENO);
  BatchProgress progress(errTerminal ? STDERR_FILENO : -1);
  const bool outOnProgressTerminal = errTerminal && SameTerminal(STDOUT_FILENO, STDERR_FILENO);
  // The prompt and the line share the terminal: the line steps aside while it asks.
  std::optional<HiddenWhileAsking> asking;
  if (options.captchaCommand.empty()) asking.emplace(*answers, progress);
  CaptchaSource& answering = asking ? static_cast<CaptchaSource&>(*asking) : *answers;
  std::uint64_t given = 0;
  const AddressSource counted = [&]() -> std::optional<std::string> {
    std::optional<std::string> address = addresses.Source()();
    if (address)
      ++given;
    else
      progress.ListEnded(given);
    return address;
  };
  // Followed from their hand-off on, each forgotten once its wait is over.
  std::optional<DownloadWait> waiting;
  if (follower) waiting.emplace(*follower, stderr, isatty(STDERR_FILENO) ? STDERR_FILENO : -1);
  const std::uint64_t epoch = follower ? follower->Epoch() : 0;
  progress.Start();
  const bool allResolved =
      RunBatch(counted, settings, answering, batch, [&](const AddressResult& result) {
        progress.Count(!result.Succeeded());
        // Only what lands on the line's terminal takes it off the screen.
        if (outOnProgressTerminal || !FormatProblems(result).empty())
          progress.Print([&] { streams(result); });
        else
          streams(result);
        // Without --wait nothing is kept per download.
        if (waiting && !result.gid.empty())
          waiting->Add({result.pageAddress, result.gid, result.fileName, epoch});
      });
  progress.Finish();
  // The addresses before a read error were resolved and handed on all the same.
  const std::string readError = addresses.ReadError();
  if (!readError.empty()) UsageError(readError);
  if (readError.empty() && addresses.Count() == 0 && options.addresses.empty())
    return UsageError(tessaly::Filled(tessaly::Tr("no page address in %s"), {addresses.Name()}));
  bool allDownloaded = true;
  if (waiting)
    allDownloaded = waiting->Finish(
        options.waitSeconds ? std::optional(std::chrono::seconds(*options.waitSeconds))
                            : std::nullopt);
  if (!readError.empty()) return kUsageError;
  return allResolved && allDownloaded ? kAllResolved : kSomeFailed;
}
