#pragma once
// Raising the open window for a hand-over with the desktop's token, so that
// the desktop lets it come forward: under Wayland Qt's xdg-shell plugin reads
// XDG_ACTIVATION_TOKEN when the window asks to be activated; under X11 the
// token is the start's startup id, whose "starting…" feedback the window
// ends with a startup-notification "remove:" message.

#include <functional>
#include <string>

class QWidget;

namespace tessaly::app {

// `raise` shows and activates the window. An empty token only raises.
void RaiseWithToken(QWidget& window, const std::string& token, const std::function<void()>& raise);

// The X11 startup-notification message that ends the start with this id
// ("remove: ID=…", with blanks, quotes and backslashes escaped).
std::string StartupRemoveMessage(const std::string& startupId);

}  // namespace tessaly::app
