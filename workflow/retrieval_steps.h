#pragma once
// The two steps of a retrieval. Each runs from start to end on a thread of its
// own and never waits for the user.

#include <cstdint>
#include <optional>

#include "workflow/retrieval_state.h"
#include "workflow/settings.h"
#include "workflow/window_controls.h"

namespace tessaly {

// Fetches the download page named in the address box, shows the file's
// description, keeps the file id and hash key, and shows a fresh captcha. An
// exchange that fails is said in one line in the information label.
void FetchCaptcha(RetrievalState& state, WindowControls& window, const Settings& settings);
// The same for a page address given by the caller, which the address box
// shows by the time the step's first write reaches the window.
void FetchCaptchaOf(const Text& pageAddress, RetrievalState& state, WindowControls& window,
                    const Settings& settings);

// Posts the typed captcha with the kept values and fills the three address
// boxes from the result page, or says the captcha was wrong (only when the
// service answered) or what failed. With `captchaStepsBefore` (the last
// captcha step marked when the user asked), it first waits for those steps
// to end, and sends nothing when a newer captcha step overtook them or their
// page was not wholly kept and shown. Answers whether the confirmation was
// sent (and the step was not stopped while it was).
bool FetchAddresses(RetrievalState& state, WindowControls& window, const Settings& settings,
                    std::optional<std::uint64_t> captchaStepsBefore = std::nullopt);

}  // namespace tessaly
