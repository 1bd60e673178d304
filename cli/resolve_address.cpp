#include "cli/resolve_address.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "cli/exchange_words.h"
#include "cli/interruption.h"
#include "cli/terminal_text.h"
#include "cli/terminal_window.h"
#include "image/captcha_image.h"
#include "text/text_ops.h"
#include "text/utf8.h"
#include "translation/translation.h"
#include "web/address_split.h"
#include "web/page_address.h"
#include "workflow/download_page.h"
#include "workflow/page_arrival.h"
#include "workflow/result_page.h"
#include "workflow/retrieval_steps.h"
#include "queue/page_verdict.h"

namespace tessaly::cli {
namespace {

// The host (and port) the address names, in small letters, without user
// info; the address has passed the page address rule.
std::string PageHost(const std::string& address) {
  const std::string trimmed = TrimmedLine(address);  // the parts point into it
  const std::optional<AddressParts> parts = SplitAddress(trimmed);
  if (!parts) return {};
  std::string lower(parts->host);
  if (parts->hasPort) lower.append(":").append(parts->port);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower.size() > 3 && lower.ends_with(":80")) lower.resize(lower.size() - 3);
  return lower;
}

void CopyFields(const RetrievalState& state, AddressResult& result) {
  for (std::size_t i = 0; i < result.fields.size(); ++i)
    result.fields[i] = state.Get(static_cast<Field>(i));
}

// Written beside the file and renamed over it: a reader never finds a cut or
// mixed picture there.
// Writes all of `bytes`; 0, or the error that stopped it.
int WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return written < 0 ? errno : EIO;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

// A path that names no plain file of its own (a link, a pipe, /dev/stdout)
// is written through, as the user meant it; a temporary file could not be
// made beside it, and a rename would replace the link.
bool WrittenInPlace(const std::string& path) {
  struct stat link {};
  if (lstat(path.c_str(), &link) != 0) return false;
  if (S_ISLNK(link.st_mode)) return true;
  return !S_ISREG(link.st_mode);
}

std::string WritePicture(const std::string& path, const Bytes& picture) {
  const std::string failed =
      Filled(Tr("cannot write the captcha picture to '%s'"), {ShownInLine(path)});
  if (WrittenInPlace(path)) {
    const int fd = open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) return failed + ": " + std::strerror(errno);
    int error = WriteAll(fd, picture.view());
    if (close(fd) != 0 && error == 0) error = errno;
    return error == 0 ? std::string() : failed + ": " + std::strerror(error);
  }
  // A whole picture at every moment, even with several jobs: written aside,
  // then renamed over the name.
  std::string scratch = path + ".XXXXXX";
  const ScratchFile made = CreateScratchFile(scratch, 0);
  if (made.fd < 0) return failed + ": " + std::strerror(made.error);
  const int fd = made.fd;
  const int slot = made.slot;
  int error = WriteAll(fd, picture.view());
  if (close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && std::rename(scratch.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) unlink(scratch.c_str());
  ForgetScratchFile(slot);
  return error == 0 ? std::string() : failed + ": " + std::strerror(error);
}

// How the address ended, with the words for standard error (none when resolved).
void Conclude(AddressResult& result, AddressStatus status, std::string error) {
  result.status = status;
  result.error = std::move(error);
}

void ConcludeMissingPage(AddressResult& result, const PageArrival& arrival) {
  switch (arrival.kind) {
    case PageArrivalKind::came:
    case PageArrivalKind::notAsked:
      return;
    case PageArrivalKind::notAnAddress:
      return Conclude(result, AddressStatus::badAddress, PageAddressWords(arrival.problem));
    case PageArrivalKind::failed:
      return Conclude(result, AddressStatus::pageFailed,
                      Filled(Tr("the download page did not come: %s"),
                             {OutcomeWords(arrival.outcome).value_or(Tr("no answer"))}));
    case PageArrivalKind::emptyAnswer:
      return Conclude(result, AddressStatus::pageFailed,
                      Filled(Tr("the download page did not come: %s"), {Tr("no answer")}));
    case PageArrivalKind::noFileMarkers:
      return Conclude(
          result, AddressStatus::noHashKey,
          Tr("the page holds no hash key: it is no file's download page, or the file is gone"));
  }
}

// Why no picture came, after a colon; empty when nothing says why.
std::string MissingPictureWords(const std::optional<ExchangeOutcome>& captcha) {
  if (!captcha) return {};
  if (auto words = OutcomeWords(*captcha)) return ": " + *words;
  if (!ImageDecoderAvailable()) return ": " + ImageLibraryMissingWords();
  return {};
}

}  // namespace

AddressResult ResolveAddress(const std::string& pageAddress, const Settings& settings,
                             CaptchaSource& answers, const ResolveOptions& options) {
  AddressResult result;
  result.pageAddress = pageAddress;
  if (const PageAddressProblem problem = PageAddressProblemOf(pageAddress);
      problem != PageAddressProblem::none) {
    Conclude(result, AddressStatus::badAddress, PageAddressWords(problem));
    return result;
  }

  // The page is fetched from its own host, the captcha and the confirmation
  // from the service host setting: a page of another host is resolved against
  // the setting's service all the same.
  const std::string serviceHost = PageHost(settings.serviceHost.str());
  if (PageHost(pageAddress) != serviceHost)
    result.notes.push_back(Filled(
        Tr("the page is on %s, but the captcha and the confirmation go to %s "
           "(TESSALY_SERVICE_HOST)"),
        {ShownInLine(PageHost(pageAddress)), ShownInLine(serviceHost)}));

  RetrievalState state;
  TerminalWindow window(*Utf8ToGbk(pageAddress));
  const int attempts = CodeTries(options.retries).Allowed();
  std::string lastFailure;
  for (int attempt = 1; attempt <= attempts; ++attempt) {
    FetchCaptcha(state, window, settings);
    const Bytes picture = window.Picture();
    if (!picture.empty() && options.captchaCame) options.captchaCame();
    CopyFields(state, result);
    result.downloadPage = state.Get(Field::pageUrl);
    result.description = ParseDescription(state.Get(Field::pageText));

    const PageVerdict page = JudgeCaptchaStep(state, !picture.empty());
    if (page.end == PageEnd::pageFailed || page.end == PageEnd::noHashKey) {
      ConcludeMissingPage(result, page.arrival);
      return result;
    }
    if (page.end == PageEnd::noCaptcha) {
      Conclude(result, AddressStatus::noCaptcha,
               Tr("no captcha picture came") + MissingPictureWords(state.Report().captcha));
      return result;
    }
    if (!options.captchaFile.empty())
      if (std::string error = WritePicture(options.captchaFile, picture); !error.empty())
        result.notes.push_back(error);

    const CaptchaAnswer answer = answers.Answer(
        {pageAddress, GbkToUtf8(result.description), picture, attempt, attempts, lastFailure});
    if (answer.newCaptcha) {
      --attempt;
      lastFailure.clear();
      continue;
    }
    std::optional<Text> code;
    if (!answer.code.empty()) code = Utf8ToGbk(answer.code);
    if (!code) {
      lastFailure = answer.code.empty() ? answer.failure : Tr("the answer is not valid UTF-8");
      Conclude(result, AddressStatus::noAnswer, lastFailure);
      if (answer.giveUp) return result;
      if (attempt < attempts)
        result.notes.push_back(Filled(Tr("%s; asking again"), {lastFailure}));
      continue;
    }

    window.TypeCaptcha(*code);
    FetchAddresses(state, window, settings);
    CopyFields(state, result);
    const PageVerdict confirmation = JudgeAddressStep(state);
    if (confirmation.end == PageEnd::confirmFailed) {
      Conclude(result, AddressStatus::confirmFailed,
               Filled(Tr("the confirmation did not come: %s"),
                      {OutcomeWords(*confirmation.failed).value_or(Tr("no answer"))}));
      return result;
    }
    if (confirmation.end == PageEnd::resolved) {
      Conclude(result, AddressStatus::resolved, {});
      return result;
    }
    lastFailure = Tr("the service refused the captcha");
    Conclude(result, AddressStatus::captchaRefused,
             attempts > 1 ? Filled(Tr("the service refused the captcha %s times"),
                                   {std::to_string(attempts)})
                          : lastFailure);
    if (attempt < attempts)
      result.notes.push_back(Filled(Tr("%s; fetching a new one"), {lastFailure}));
  }
  return result;
}

const char* StatusWord(AddressStatus status) {
  switch (status) {
    case AddressStatus::resolved:
      return "resolved";
    case AddressStatus::badAddress:
      return "bad-address";
    case AddressStatus::badLink:
      return "bad-link";
    case AddressStatus::pageFailed:
      return "page-failed";
    case AddressStatus::noHashKey:
      return "no-hash-key";
    case AddressStatus::noCaptcha:
      return "no-captcha";
    case AddressStatus::noAnswer:
      return "no-answer";
    case AddressStatus::captchaRefused:
      return "captcha-refused";
    case AddressStatus::confirmFailed:
      return "confirm-failed";
    case AddressStatus::handoffFailed:
      return "handoff-failed";
  }
  return "failed";
}

}  // namespace tessaly::cli
