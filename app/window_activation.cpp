/*
 * Raises a window and spends the desktop's token as the running platform expects. Under Wayland
 * the token is in the environment while the callback runs; under X11 the callback runs first, then
 * the message goes out as client events on Qt's own connection. The callback runs once on every
 * path, and other platforms ignore the token.
 */
#include "app/window_activation.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace tessaly::app {
namespace {

xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
  // The 0 lets the server create a missing name, so XCB_ATOM_NONE here means the request failed.
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
      connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name),
      nullptr);
  if (reply == nullptr) return XCB_ATOM_NONE;
  const xcb_atom_t atom = reply->atom;
  std::free(reply);
  return atom;
}

// Sends the message to the root window in 20-byte pieces, the first typed
// _NET_STARTUP_INFO_BEGIN, as the startup-notification protocol says; its
// ending zero byte goes too.
void SendStartupMessage(QWidget& window, const std::string& message) {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* connection = x11 != nullptr ? x11->connection() : nullptr;
  if (connection == nullptr) return;
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
  const xcb_atom_t begin = Atom(connection, "_NET_STARTUP_INFO_BEGIN");
  const xcb_atom_t more = Atom(connection, "_NET_STARTUP_INFO");
  if (screen == nullptr || begin == XCB_ATOM_NONE || more == XCB_ATOM_NONE) return;
  // The zero byte counts: a 20-byte message has length 21 and takes two events, the second
  // carrying only the zero.
  const std::size_t length = message.size() + 1;
  for (std::size_t at = 0; at < length; at += 20) {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 8;
    event.window = static_cast<xcb_window_t>(window.winId());
    event.type = at == 0 ? begin : more;
    const std::size_t piece = std::min<std::size_t>(20, length - at);
    std::memcpy(event.data.data8, message.c_str() + at, piece);
    // Delivered to the clients that selected property changes on the root window.
    xcb_send_event(connection, 0, screen->root, XCB_EVENT_MASK_PROPERTY_CHANGE,
                   reinterpret_cast<const char*>(&event));
  }
  // xcb buffers requests, so without this the events could wait unsent.
  xcb_flush(connection);
}

}  // namespace

std::string StartupRemoveMessage(const std::string& startupId) {
  std::string message = "remove: ID=";
  for (const char byte : startupId) {
    if (byte == ' ' || byte == '"' || byte == '\\') message += '\\';
    message += byte;
  }
  return message;
}

void RaiseWithToken(QWidget& window, const std::string& token, const std::function<void()>& raise) {
  if (token.empty()) {
    raise();
    return;
  }
  if (QGuiApplication::platformName() == QLatin1String("wayland")) {
    // Read by the platform plugin inside activateWindow(), and by nothing
    // later: set for that call alone.
    qputenv("XDG_ACTIVATION_TOKEN", QByteArray::fromStdString(token));
    raise();
    qunsetenv("XDG_ACTIVATION_TOKEN");
    return;
  }
  raise();
  if (QGuiApplication::platformName() == QLatin1String("xcb"))
    SendStartupMessage(window, StartupRemoveMessage(token));
}

}  // namespace tessaly::app
