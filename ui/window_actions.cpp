#include "ui/window_actions.h"

#include "text/clock.h"
#include "text/gbk_literal.h"
#include "text/platform/clipboard.h"
#include "text/platform/open_url.h"
#include "text/registry_text.h"
#include "text/text_ops.h"
#include "web/thread.h"
#include "workflow/control_names.h"
#include "workflow/retrieval_steps.h"
#include "workflow/settings.h"

namespace tessaly {
namespace {

constexpr int kCurrentUser = 3;
constexpr const char* kStartPagePath = "Software\\Microsoft\\Internet Explorer\\Main\\Start Page";

struct CopyTarget {
  Field field;
  const char* message;  // UTF-8; shown in GBK
};

CopyTarget CopyTargetOf(std::string_view box) {
  if (box == controls::kThunderBox) return {Field::thunderAddress, "已经成功复制迅雷地址\r\n"};
  if (box == controls::kFlashgetBox) return {Field::flashgetAddress, "已经成功复制快车地址\r\n"};
  return {Field::plainAddress, "已经成功复制普通地址\r\n"};
}

}  // namespace

WindowActions::WindowActions(std::shared_ptr<RetrievalState> state,
                             std::shared_ptr<WindowControls> window, ShutdownHooks hooks)
    : state_(std::move(state)), window_(std::move(window)), hooks_(std::move(hooks)) {}

void WindowActions::StartStep(Step step) {
  // The thread shares the state and the window access; a null handle (the
  // thread could not start) is stored all the same.
  state_->workerThread =
      StartThread([state = state_, window = window_, step] { step(*state, *window); });
}

void WindowActions::OnCreated() { SetRandomSeed(); }

void WindowActions::OnGetCaptcha() {
  window_->SetEditText(controls::kFlashgetBox, {});
  window_->SetEditText(controls::kThunderBox, {});
  window_->SetEditText(controls::kPlainBox, {});
  window_->SetEditText(controls::kCaptchaBox, {});
  StartStep(&FetchCaptcha);
  window_->SetButtonDisabled(controls::kGetAddressButton, false);
  window_->SetButtonDisabled(controls::kGetCaptchaButton, true);
}

void WindowActions::OnGetAddress() {
  StartStep(&FetchAddresses);
  window_->SetButtonDisabled(controls::kGetCaptchaButton, false);
  window_->SetButtonDisabled(controls::kGetAddressButton, true);
}

void WindowActions::OnCopyAddress(std::string_view box) {
  const CopyTarget target = CopyTargetOf(box);
  // The stored address is copied, not what the box shows; the message is shown
  // whether or not the clipboard took it.
  const Text address = state_->Get(target.field);
  SetClipboardText(address);
  window_->SetLabelCaption(controls::kInfoLabel, ConcatText(GbkLiteral(target.message), address));
}

void WindowActions::OnOpenHomePage() { OpenUrl(settings::HomePage()); }

void WindowActions::OnClosing() {
  StopThread(state_->workerThread);
  if (window_->ReadChecked(controls::kSponsorCheckBox)) {
    const Text startPage = GetRegistryText(kCurrentUser, kStartPagePath);
    const Text sponsor = settings::SponsorPage();
    if (!TextEquals(startPage, sponsor)) OpenUrl(sponsor);
  }
  hooks_.closeWindowAccess();
  state_->Release();
  hooks_.endProgram();
}

}  // namespace tessaly
