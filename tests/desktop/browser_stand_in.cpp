// A stand-in for a browser that hands a link to Tessaly under Wayland: it maps
// a window of its own, waits for the keyboard focus, then runs the command
// three times, as a browser runs its link handler: without an activation
// token, with a made-up one, and with one the compositor gave it for its
// window (asked with the serial of its keyboard's enter event). After each it
// says whether its window kept the keyboard focus; after the last it waits,
// bounded, for the focus to go (the sign that the window the command reached
// was activated).
// Prints one line per step; ends 0 when every step ran, 1 when one could not.
// Usage: browser_stand_in LIMIT_MS COMMAND [ARGUMENT...]
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "xdg-activation-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

extern char** environ;

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 200;

struct Client {
  wl_display* display = nullptr;
  wl_compositor* compositor = nullptr;
  wl_shm* shm = nullptr;
  wl_seat* seat = nullptr;
  wl_keyboard* keyboard = nullptr;
  xdg_wm_base* shell = nullptr;
  xdg_activation_v1* activation = nullptr;
  wl_surface* surface = nullptr;
  bool configured = false;
  bool focused = false;
  uint32_t enterSerial = 0;
  std::optional<std::string> token;
};

// --- the seat's keyboard: only its focus matters here -----------------------

void KeymapEvent(void*, wl_keyboard*, uint32_t, int32_t fd, uint32_t) { ::close(fd); }
void EnterEvent(void* data, wl_keyboard*, uint32_t serial, wl_surface* surface, wl_array*) {
  auto* client = static_cast<Client*>(data);
  if (surface != client->surface) return;
  client->focused = true;
  client->enterSerial = serial;
}
void LeaveEvent(void* data, wl_keyboard*, uint32_t, wl_surface* surface) {
  auto* client = static_cast<Client*>(data);
  if (surface == client->surface) client->focused = false;
}
void KeyEvent(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t) {}
void ModifiersEvent(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {}
void RepeatEvent(void*, wl_keyboard*, int32_t, int32_t) {}
const wl_keyboard_listener kKeyboardListener = {KeymapEvent,    EnterEvent, LeaveEvent,
                                                KeyEvent,       ModifiersEvent, RepeatEvent};

void SeatCapabilities(void* data, wl_seat* seat, uint32_t capabilities) {
  auto* client = static_cast<Client*>(data);
  if ((capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0 && client->keyboard == nullptr) {
    client->keyboard = wl_seat_get_keyboard(seat);
    wl_keyboard_add_listener(client->keyboard, &kKeyboardListener, client);
  }
}
void SeatName(void*, wl_seat*, const char*) {}
const wl_seat_listener kSeatListener = {SeatCapabilities, SeatName};

// --- the globals and the window ------------------------------------------------

void Ping(void*, xdg_wm_base* shell, uint32_t serial) { xdg_wm_base_pong(shell, serial); }
const xdg_wm_base_listener kShellListener = {Ping};

void Global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
  auto* client = static_cast<Client*>(data);
  const auto bind = [&](const wl_interface* kind, uint32_t version) {
    return wl_registry_bind(registry, name, kind, version);
  };
  if (std::strcmp(interface, wl_compositor_interface.name) == 0) {
    client->compositor = static_cast<wl_compositor*>(bind(&wl_compositor_interface, 4));
  } else if (std::strcmp(interface, wl_shm_interface.name) == 0) {
    client->shm = static_cast<wl_shm*>(bind(&wl_shm_interface, 1));
  } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && client->seat == nullptr) {
    client->seat = static_cast<wl_seat*>(bind(&wl_seat_interface, 5));
    wl_seat_add_listener(client->seat, &kSeatListener, client);
  } else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0) {
    client->shell = static_cast<xdg_wm_base*>(bind(&xdg_wm_base_interface, 1));
    xdg_wm_base_add_listener(client->shell, &kShellListener, client);
  } else if (std::strcmp(interface, xdg_activation_v1_interface.name) == 0) {
    client->activation = static_cast<xdg_activation_v1*>(bind(&xdg_activation_v1_interface, 1));
  }
}
void GlobalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kRegistryListener = {Global, GlobalRemove};

void SurfaceConfigure(void* data, xdg_surface* surface, uint32_t serial) {
  xdg_surface_ack_configure(surface, serial);
  static_cast<Client*>(data)->configured = true;
}
const xdg_surface_listener kSurfaceListener = {SurfaceConfigure};

void ToplevelConfigure(void*, xdg_toplevel*, int32_t, int32_t, wl_array*) {}
void ToplevelClose(void*, xdg_toplevel*) {}
const xdg_toplevel_listener kToplevelListener = {ToplevelConfigure, ToplevelClose};

void TokenDone(void* data, xdg_activation_token_v1*, const char* token) {
  static_cast<Client*>(data)->token = token;
}
const xdg_activation_token_v1_listener kTokenListener = {TokenDone};

// A buffer of one colour from shared memory, or null.
wl_buffer* PlainBuffer(wl_shm* shm) {
  const int stride = kWidth * 4;
  const int size = stride * kHeight;
  const int fd = ::memfd_create("browser-stand-in", MFD_CLOEXEC);
  if (fd < 0) return nullptr;
  if (::ftruncate(fd, size) != 0) {
    ::close(fd);
    return nullptr;
  }
  void* pixels = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (pixels == MAP_FAILED) {
    ::close(fd);
    return nullptr;
  }
  std::memset(pixels, 0x80, size);
  ::munmap(pixels, size);
  wl_shm_pool* pool = wl_shm_create_pool(shm, fd, size);
  wl_buffer* buffer =
      wl_shm_pool_create_buffer(pool, 0, kWidth, kHeight, stride, WL_SHM_FORMAT_XRGB8888);
  wl_shm_pool_destroy(pool);
  ::close(fd);
  return buffer;
}

// --- waiting --------------------------------------------------------------------

using Clock = std::chrono::steady_clock;

// Handles the compositor's events until the condition holds or the time is
// up; false when it is up or the connection broke.
bool Await(Client& client, const std::function<bool()>& condition, Clock::time_point deadline) {
  const int fd = wl_display_get_fd(client.display);
  while (!condition()) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    while (wl_display_prepare_read(client.display) != 0)
      if (wl_display_dispatch_pending(client.display) < 0) return false;
    if (wl_display_flush(client.display) < 0 && errno != EAGAIN) {
      wl_display_cancel_read(client.display);
      return false;
    }
    pollfd ready{fd, POLLIN, 0};
    const int polled = ::poll(&ready, 1, static_cast<int>(std::min<long long>(left, 50)));
    if (polled > 0) {
      if (wl_display_read_events(client.display) < 0) return false;
    } else {
      wl_display_cancel_read(client.display);
      if (polled < 0 && errno != EINTR) return false;
    }
    if (wl_display_dispatch_pending(client.display) < 0) return false;
  }
  return true;
}

// Runs the command with the token (none: without any) in its environment, as
// a browser starts a link's handler, and waits for it while the compositor's
// events are handled. Its exit status, or -1.
int RunHandOver(Client& client, char** command, const std::optional<std::string>& token,
                Clock::time_point deadline) {
  std::vector<std::string> variables;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (std::strncmp(*entry, "XDG_ACTIVATION_TOKEN=", 21) == 0 ||
        std::strncmp(*entry, "DESKTOP_STARTUP_ID=", 19) == 0)
      continue;
    variables.emplace_back(*entry);
  }
  if (token) variables.push_back("XDG_ACTIVATION_TOKEN=" + *token);
  std::vector<char*> environment;
  for (std::string& variable : variables) environment.push_back(variable.data());
  environment.push_back(nullptr);
  pid_t child = 0;
  if (::posix_spawn(&child, command[0], nullptr, nullptr, command, environment.data()) != 0)
    return -1;
  int status = 0;
  bool ended = false;
  Await(
      client,
      [&] {
        ended = ended || ::waitpid(child, &status, WNOHANG) == child;
        return ended;
      },
      deadline);
  if (!ended) {
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Has every request sent so far handled by the compositor, with the events
// they caused.
bool RoundTrip(Client& client) { return wl_display_roundtrip(client.display) >= 0; }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: browser_stand_in LIMIT_MS COMMAND [ARGUMENT...]\n");
    return 2;
  }
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const auto limit = std::chrono::milliseconds(std::atoi(argv[1]));
  char** command = argv + 2;
  Client client;
  client.display = wl_display_connect(nullptr);
  if (client.display == nullptr) {
    std::printf("no Wayland display to connect to\n");
    return 1;
  }
  wl_registry* registry = wl_display_get_registry(client.display);
  wl_registry_add_listener(registry, &kRegistryListener, &client);
  if (!RoundTrip(client) || !RoundTrip(client)) return 1;
  if (client.compositor == nullptr || client.shm == nullptr || client.shell == nullptr) {
    std::printf("the compositor lacks wl_compositor, wl_shm or xdg_wm_base\n");
    return 1;
  }
  if (client.activation == nullptr) {
    std::printf("the compositor has no xdg_activation_v1\n");
    return 1;
  }
  if (client.keyboard == nullptr) {
    // As under mutter --headless, which has no input device at all.
    std::printf("the compositor's seat has no keyboard\n");
    return 1;
  }
  client.surface = wl_compositor_create_surface(client.compositor);
  xdg_surface* shellSurface = xdg_wm_base_get_xdg_surface(client.shell, client.surface);
  xdg_surface_add_listener(shellSurface, &kSurfaceListener, &client);
  xdg_toplevel* toplevel = xdg_surface_get_toplevel(shellSurface);
  xdg_toplevel_add_listener(toplevel, &kToplevelListener, &client);
  xdg_toplevel_set_title(toplevel, "browser stand-in");
  xdg_toplevel_set_app_id(toplevel, "browser-stand-in");
  wl_surface_commit(client.surface);
  if (!Await(client, [&] { return client.configured; }, Clock::now() + limit)) {
    std::printf("the compositor never configured the window\n");
    return 1;
  }
  wl_buffer* buffer = PlainBuffer(client.shm);
  if (buffer == nullptr) {
    std::printf("no shared-memory buffer: %s\n", std::strerror(errno));
    return 1;
  }
  wl_surface_attach(client.surface, buffer, 0, 0);
  wl_surface_commit(client.surface);
  if (!Await(client, [&] { return client.focused; }, Clock::now() + limit)) {
    std::printf("the window never got the keyboard focus\n");
    return 1;
  }
  std::printf("focused\n");

  // The hand-overs that must not move the focus. The window asks to be
  // activated before it answers a hand-over; a round trip after each gives
  // the compositor the time to act on that request, and the focus is checked
  // once more just before the hand-over with the token.
  const std::pair<const char*, std::optional<std::string>> unactivating[] = {
      {"without a token", std::nullopt}, {"with a made-up token", "made-up-token"}};
  for (const auto& [name, token] : unactivating) {
    const int status = RunHandOver(client, command, token, Clock::now() + limit);
    if (!RoundTrip(client)) return 1;
    std::printf("%s: status %d, %s the focus\n", name, status, client.focused ? "kept" : "lost");
    if (!client.focused) return 1;
  }

  xdg_activation_token_v1* request = xdg_activation_v1_get_activation_token(client.activation);
  xdg_activation_token_v1_add_listener(request, &kTokenListener, &client);
  xdg_activation_token_v1_set_serial(request, client.enterSerial, client.seat);
  xdg_activation_token_v1_set_surface(request, client.surface);
  xdg_activation_token_v1_commit(request);
  if (!Await(client, [&] { return client.token.has_value(); }, Clock::now() + limit)) {
    std::printf("the compositor gave no activation token\n");
    return 1;
  }
  std::printf("token: %s\n", client.token->c_str());
  if (!RoundTrip(client) || !client.focused) {
    std::printf("the focus went before the hand-over with the token\n");
    return 1;
  }
  const int status = RunHandOver(client, command, client.token, Clock::now() + limit);
  const bool lost = Await(client, [&] { return !client.focused; }, Clock::now() + limit);
  std::printf("with the compositor's token: status %d, %s the focus\n", status,
              lost ? "lost" : "kept");
  xdg_activation_token_v1_destroy(request);
  wl_buffer_destroy(buffer);
  xdg_toplevel_destroy(toplevel);
  xdg_surface_destroy(shellSurface);
  wl_surface_destroy(client.surface);
  wl_display_disconnect(client.display);
  return 0;
}
