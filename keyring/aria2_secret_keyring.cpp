/*
 * Looks up, stores and clears one keyring item by running libsecret's asynchronous calls to their
 * end on the calling thread. Each operation checks for a session bus, gets the function table from
 * Secret(), and starts its call with a BoundedCall as callback data. Wait then turns a private
 * main context until Finished delivers the result, the matching finish function reads it, and
 * Release drops it. OutcomeOf sorts error, success and plain "no", which each operation reads in
 * its own way.
 */
#include "keyring/aria2_secret_keyring.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "keyring/secret_api.h"

namespace tessaly {
namespace {

// One item, found by its schema and one attribute: there is one daemon.
const SecretSchema* Schema() {
  // The entry with a null name ends the attribute list. The calls below pass "purpose" and its
  // value as a pair, ended by nullptr in the same way.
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
// Part of what an item is found by: with another value, secrets already stored would no longer be
// found. The label is only for display.
constexpr const char* kPurpose = "aria2 RPC secret";
constexpr const char* kLabel = "Tessaly: aria2 RPC secret";

// One asynchronous call run to its end on a main context of its own, and
// cancelled when the bound passes first.
class BoundedCall {
 public:
  BoundedCall(const SecretApi& api, std::chrono::milliseconds bound)
      : api_(api), context_(api.contextNew()), cancellable_(api.cancellableNew()) {
    // Must come before the asynchronous call starts, since GIO delivers the callback to the
    // context that is the thread's default at that moment.
    api_.contextPush(context_);
    timer_ = api_.timeoutSourceNew(static_cast<guint>(bound.count()));
    api_.sourceSetCallback(timer_, &BoundedCall::Cancel, this, nullptr);
    api_.sourceAttach(timer_, context_);
  }
  // Runs on the thread that constructed the object, as the context must be popped where it was
  // pushed. The timer goes first because it holds a pointer to this object.
  ~BoundedCall() {
    api_.sourceDestroy(timer_);
    api_.sourceUnref(timer_);
    api_.objectUnref(cancellable_);
    api_.contextPop(context_);
    api_.contextUnref(context_);
  }
  // The timer and the running call hold this object's address, so it must stay in place.
  BoundedCall(const BoundedCall&) = delete;
  BoundedCall& operator=(const BoundedCall&) = delete;

  GCancellable* Cancellable() const { return cancellable_; }
  // The result of the call started with Finished as its callback and this as its data.
  GAsyncResult* Wait() {
    while (result_ == nullptr) api_.contextIteration(context_, TRUE);
    return result_;
  }
  static void Finished(GObject*, GAsyncResult* result, gpointer self) {
    auto* call = static_cast<BoundedCall*>(self);
    // GIO lends the result only for the callback, while the finish function runs after Wait
    // returns, hence a reference of our own. Setting the pointer also ends Wait's loop.
    call->result_ = static_cast<GAsyncResult*>(call->api_.objectRef(result));
  }
  // Call it after the finish function has read the result; the destructor does not drop this
  // reference.
  void Release() {
    if (result_ != nullptr) api_.objectUnref(result_);
    result_ = nullptr;
  }

 private:
  // Only asks for cancellation. Wait goes on until the cancelled call reports back through
  // Finished, so no callback is left pointing at a destroyed object.
  static gboolean Cancel(gpointer self) {
    auto* call = static_cast<BoundedCall*>(self);
    call->api_.cancellableCancel(call->cancellable_);
    return G_SOURCE_REMOVE;
  }

  const SecretApi& api_;
  GMainContext* context_;
  GCancellable* cancellable_;
  GSource* timer_ = nullptr;
  GAsyncResult* result_ = nullptr;
};

// Takes ownership of the error and frees it. False without an error becomes `absent`, which
// storing and clearing translate further.
KeyringOutcome OutcomeOf(const SecretApi& api, gboolean ok, GError* error) {
  if (error != nullptr) {
    api.errorFree(error);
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
  // Only an absolute path counts: "/run/user/1000" leads to "/run/user/1000/bus", which must be a
  // socket owned by this user.
  if (runtime == nullptr || *runtime != '/') return false;
  const std::string bus = std::string(runtime) + "/bus";
  struct stat status {};
  return stat(bus.c_str(), &status) == 0 && S_ISSOCK(status.st_mode) && status.st_uid == getuid();
}

KeyringLookup LookUpAria2Secret(std::chrono::milliseconds bound) {
  if (!SessionBusKnown()) return {};
  const SecretApi* api = Secret();
  if (api == nullptr) return {};
  BoundedCall call(*api, bound);
  api->lookup(Schema(), call.Cancellable(), &BoundedCall::Finished, &call, "purpose", kPurpose,
              nullptr);
  GError* error = nullptr;
  // Null both on failure and when nothing matches; only `error` tells the two apart.
  gchar* secret = api->lookupFinish(call.Wait(), &error);
  call.Release();
  KeyringLookup lookup;
  lookup.outcome = OutcomeOf(*api, secret != nullptr, error);
  if (secret != nullptr) {
    lookup.secret = secret;
    api->passwordFree(secret);  // wipes it
  }
  return lookup;
}

KeyringOutcome StoreAria2Secret(const std::string& secret, std::chrono::milliseconds bound) {
  if (!SessionBusKnown()) return KeyringOutcome::unavailable;
  const SecretApi* api = Secret();
  if (api == nullptr) return KeyringOutcome::unavailable;
  BoundedCall call(*api, bound);
  // An item with the same attributes in the collection is updated, so storing again replaces the
  // secret.
  api->store(Schema(), SECRET_COLLECTION_DEFAULT, kLabel, secret.c_str(), call.Cancellable(),
             &BoundedCall::Finished, &call, "purpose", kPurpose, nullptr);
  GError* error = nullptr;
  const gboolean stored = api->storeFinish(call.Wait(), &error);
  call.Release();
  const KeyringOutcome outcome = OutcomeOf(*api, stored, error);
  // "Absent" means nothing for a store, so a plain false counts as a failure.
  return outcome == KeyringOutcome::absent ? KeyringOutcome::unavailable : outcome;
}

KeyringOutcome ClearAria2Secret(std::chrono::milliseconds bound) {
  if (!SessionBusKnown()) return KeyringOutcome::unavailable;
  const SecretApi* api = Secret();
  if (api == nullptr) return KeyringOutcome::unavailable;
  BoundedCall call(*api, bound);
  api->clear(Schema(), call.Cancellable(), &BoundedCall::Finished, &call, "purpose", kPurpose,
             nullptr);
  GError* error = nullptr;
  const gboolean cleared = api->clearFinish(call.Wait(), &error);
  call.Release();
  const KeyringOutcome outcome = OutcomeOf(*api, cleared, error);
  return outcome == KeyringOutcome::absent ? KeyringOutcome::done : outcome;
}

KeyringLookup KeptAria2Secret(const StoredSettings& stored, bool fromEnvironment) {
  // Returning before the lookup also keeps libsecret from being loaded when no stored secret is
  // wanted.
  if (fromEnvironment || !stored.aria2HasSecret) return {KeyringOutcome::absent, {}};
  return LookUpAria2Secret();
}

}  // namespace tessaly
