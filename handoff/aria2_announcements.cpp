/*
 * Turns the bytes of aria2's WebSocket into text messages, and one such message into the end of a
 * download. The constructor ties a Context to a wslay client. Feed then lends its bytes to that
 * Context, wslay pulls them in through Receive and passes finished messages to Message, and its
 * own replies leave through Mask and Write. All of this runs inside the Feed call.
 * ReadAnnouncement keeps no state and can be called on any message by itself.
 */
#include "handoff/aria2_announcements.h"

#include <wslay/wslay.h>

#include <cstring>
#include <nlohmann/json.hpp>
#include <random>

#include "handoff/aria2_answer.h"
#include "handoff/aria2_vocabulary.h"

namespace tessaly {

std::optional<Aria2Announcement> ReadAnnouncement(std::string_view message) {
  using Json = nlohmann::json;
  if (message.size() > WebSocketReader::kLongestMessage) return std::nullopt;
  // An announcement nests three deep; anything deeper is no announcement,
  // and nlohmann's parser recurses per level.
  int depth = 0;
  // Counts openings without subtracting closings, brackets inside strings included, so the count
  // is never below the real depth. The usual announcement counts 3; a ninth opening ends the read
  // before the parser runs.
  for (const char c : message)
    if ((c == '[' || c == '{') && ++depth > 8) return std::nullopt;
  try {
    // With exceptions turned off, broken JSON comes back as a discarded value, which is no object,
    // so the next check turns it away.
    const Json json = Json::parse(message, nullptr, false);
    if (!json.is_object()) return std::nullopt;
    const auto method = json.find("method");
    const auto params = json.find("params");
    // The order matters: front() on an empty array is undefined, so the array and empty checks
    // must come before it.
    if (method == json.end() || !method->is_string() || params == json.end() ||
        !params->is_array() || params->empty() || !params->front().is_object())
      return std::nullopt;
    const auto gid = params->front().find(aria2::kGid);
    if (gid == params->front().end() || !gid->is_string()) return std::nullopt;
    Aria2Announcement announcement;
    announcement.gid = gid->get<std::string>();
    if (!IsAria2Gid(announcement.gid)) return std::nullopt;
    const std::string& name = method->get_ref<const std::string&>();
    if (name == aria2::kOnDownloadComplete || name == aria2::kOnBtDownloadComplete)
      announcement.end = Aria2End::complete;
    else if (name == aria2::kOnDownloadError)
      announcement.end = Aria2End::error;
    else if (name == aria2::kOnDownloadStop)
      announcement.end = Aria2End::removed;
    else
      return std::nullopt;
    return announcement;
  } catch (...) {
    return std::nullopt;
  }
}

// wslay holds a raw pointer to this as its user data, so it must stay at one address for as long
// as the wslay context lives.
struct WebSocketReader::Context {
  OnMessage onMessage;
  Send send;
  wslay_event_context_ptr wslay = nullptr;
  std::string_view pending;  // fed, not yet taken by wslay
  std::mt19937 masks{std::random_device{}()};

  static ssize_t Receive(wslay_event_context_ptr ctx, std::uint8_t* buffer, std::size_t size, int,
                         void* self) {
    Context& context = *static_cast<Context*>(self);
    if (context.pending.empty()) {
      // WOULDBLOCK means drained for now, not failed: wslay keeps a half-read frame and goes on
      // with it at the next Feed.
      wslay_event_set_error(ctx, WSLAY_ERR_WOULDBLOCK);
      return -1;
    }
    const std::size_t taken = std::min(size, context.pending.size());
    std::memcpy(buffer, context.pending.data(), taken);
    context.pending.remove_prefix(taken);
    return static_cast<ssize_t>(taken);
  }

  static ssize_t Write(wslay_event_context_ptr ctx, const std::uint8_t* data, std::size_t size, int,
                       void* self) {
    Context& context = *static_cast<Context*>(self);
    // Without a `send`, the bytes count as written, so wslay's queue still empties.
    const long written = context.send ? context.send(data, size) : static_cast<long>(size);
    if (written < 0) {
      wslay_event_set_error(ctx, WSLAY_ERR_CALLBACK_FAILURE);
      return -1;
    }
    // Zero bytes taken is no failure: the frame stays queued, and a later Feed tries it again.
    if (written == 0) {
      wslay_event_set_error(ctx, WSLAY_ERR_WOULDBLOCK);
      return -1;
    }
    return written;
  }

  static int Mask(wslay_event_context_ptr, std::uint8_t* buffer, std::size_t size, void* self) {
    Context& context = *static_cast<Context*>(self);
    for (std::size_t i = 0; i < size; ++i) buffer[i] = static_cast<std::uint8_t>(context.masks());
    return 0;
  }

  static void Message(wslay_event_context_ptr, const wslay_event_on_msg_recv_arg* arg, void* self) {
    Context& context = *static_cast<Context*>(self);
    // wslay reports control and binary messages here too; only text goes on.
    if (arg->opcode != WSLAY_TEXT_FRAME || !context.onMessage) return;
    // No exception may cross wslay's C frames.
    try {
      context.onMessage(std::string_view(reinterpret_cast<const char*>(arg->msg), arg->msg_length));
    } catch (...) {
    }
  }
};

WebSocketReader::WebSocketReader(OnMessage onMessage, Send send)
    : context_(std::make_unique<Context>()) {
  context_->onMessage = std::move(onMessage);
  context_->send = std::move(send);
  const wslay_event_callbacks callbacks = {&Context::Receive, &Context::Write, &Context::Mask,
                                           nullptr,           nullptr,         nullptr,
                                           &Context::Message};
  if (wslay_event_context_client_init(&context_->wslay, &callbacks, context_.get()) != 0) {
    // A null wslay marks a reader that could not start: Feed then returns false and the destructor
    // frees nothing.
    context_->wslay = nullptr;
    return;
  }
  wslay_event_config_set_max_recv_msg_length(context_->wslay, kLongestMessage);
}

WebSocketReader::~WebSocketReader() {
  if (context_->wslay != nullptr) wslay_event_context_free(context_->wslay);
}

bool WebSocketReader::Feed(std::string_view bytes) {
  wslay_event_context_ptr wslay = context_->wslay;
  if (wslay == nullptr || !wslay_event_want_read(wslay)) return false;
  context_->pending = bytes;
  const int received = wslay_event_recv(wslay);
  // The view points into the caller's buffer, which may be gone once Feed returns. The callback
  // has also run by now, and it must not destroy the reader, since context_ is still used here.
  context_->pending = {};
  if (received != 0) return false;
  // Pongs and the answer to a close go out at once.
  if (wslay_event_want_write(wslay) && wslay_event_send(wslay) != 0) return false;
  return wslay_event_want_read(wslay) != 0;
}

}  // namespace tessaly
