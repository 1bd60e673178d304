#include "keyring/aria2_secret_keyring.h"

#include <libsecret/secret.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace tessaly {
namespace {

// One item, found by its schema and one attribute: there is one daemon.
const SecretSchema* Schema() {
  static const SecretSchema schema = {
      "io.github.tessaly.Tessaly.Aria2Secret",
      SECRET_SCHEMA_NONE,
      {{"purpose", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
      0,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr};
  return &schema;
}
constexpr const char* kPurpose = "aria2 RPC secret";
constexpr const char* kLabel = "Tessaly: aria2 RPC secret";

// One asynchronous call run to its end on a main context of its own, and
// cancelled when the bound passes first.
class BoundedCall {
 public:
  explicit BoundedCall(std::chrono::milliseconds bound)
      : context_(g_main_context_new()), cancellable_(g_cancellable_new()) {
    g_main_context_push_thread_default(context_);
    timer_ = g_timeout_source_new(static_cast<guint>(bound.count()));
    g_source_set_callback(
        timer_,
        [](gpointer cancellable) -> gboolean {
          g_cancellable_cancel(static_cast<GCancellable*>(cancellable));
          return G_SOURCE_REMOVE;
        },
        cancellable_, nullptr);
    g_source_attach(timer_, context_);
  }
  ~BoundedCall() {
    g_source_destroy(timer_);
    g_source_unref(timer_);
    g_object_unref(cancellable_);
    g_main_context_pop_thread_default(context_);
    g_main_context_unref(context_);
  }
  BoundedCall(const BoundedCall&) = delete;
  BoundedCall& operator=(const BoundedCall&) = delete;

  GCancellable* Cancellable() const { return cancellable_; }
  // The result of the call started with Finished as its callback and this as its data.
  GAsyncResult* Wait() {
    while (result_ == nullptr) g_main_context_iteration(context_, TRUE);
    return result_;
  }
  static void Finished(GObject*, GAsyncResult* result, gpointer self) {
    static_cast<BoundedCall*>(self)->result_ = G_ASYNC_RESULT(g_object_ref(result));
  }
  void Release() {
    if (result_ != nullptr) g_object_unref(result_);
    result_ = nullptr;
  }

 private:
  GMainContext* context_;
  GCancellable* cancellable_;
  GSource* timer_ = nullptr;
  GAsyncResult* result_ = nullptr;
};

KeyringOutcome OutcomeOf(gboolean ok, GError* error) {
  if (error != nullptr) {
    g_error_free(error);
    return KeyringOutcome::unavailable;
  }
  return ok ? KeyringOutcome::done : KeyringOutcome::absent;
}

}  // namespace

bool SessionBusKnown() {
  if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
      address != nullptr && *address != '\0')
    return true;
  // systemd's user bus, which GLib finds by itself.
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime == nullptr || *runtime != '/') return false;
  const std::string bus = std::string(runtime) + "/bus";
  struct stat status {};
  return stat(bus.c_str(), &status) == 0 && S_ISSOCK(status.st_mode) && status.st_uid == getuid();
}

KeyringLookup LookUpAria2Secret(std::chrono::milliseconds bound) {
  if (!SessionBusKnown()) return {};
  BoundedCall call(bound);
  secret_password_lookup(Schema(), call.Cancellable(), &BoundedCall::Finished, &call, "purpose",
                         kPurpose, nullptr);
  GError* error = nullptr;
  gchar* secret = secret_password_lookup_finish(call.Wait(), &error);
  call.Release();
  KeyringLookup lookup;
  lookup.outcome = OutcomeOf(secret != nullptr, error);
  if (secret != nullptr) {
    lookup.secret = secret;
    secret_password_free(secret);  // wipes it
  }
  return lookup;
}

KeyringOutcome StoreAria2Secret(const std::string& secret, std::chrono::milliseconds bound) {
  if (!SessionBusKnown()) return KeyringOutcome::unavailable;
  BoundedCall call(bound);
  secret_password_store(Schema(), SECRET_COLLECTION_DEFAULT, kLabel, secret.c_str(),
                        call.Cancellable(), &BoundedCall::Finished, &call, "purpose", kPurpose,
                        nullptr);
  GError* error = nullptr;
  const gboolean stored = secret_password_store_finish(call.Wait(), &error);
  call.Release();
  const KeyringOutcome outcome = OutcomeOf(stored, error);
  return outcome == KeyringOutcome::absent ? KeyringOutcome::unavailable : outcome;
}

KeyringOutcome ClearAria2Secret(std::chrono::milliseconds bound) {
  if (!SessionBusKnown()) return KeyringOutcome::unavailable;
  BoundedCall call(bound);
  secret_password_clear(Schema(), call.Cancellable(), &BoundedCall::Finished, &call, "purpose",
                        kPurpose, nullptr);
  GError* error = nullptr;
  const gboolean cleared = secret_password_clear_finish(call.Wait(), &error);
  call.Release();
  const KeyringOutcome outcome = OutcomeOf(cleared, error);
  return outcome == KeyringOutcome::absent ? KeyringOutcome::done : outcome;
}

KeyringLookup KeptAria2Secret(const StoredSettings& stored, bool fromEnvironment) {
  if (fromEnvironment || !stored.aria2HasSecret) return {KeyringOutcome::absent, {}};
  return LookUpAria2Secret();
}

}  // namespace tessaly
