#pragma once
// Internal: libsecret, with the GLib and GIO calls the keyring makes, opened
// on first use (see LazyLibrary). A start with no secret in the keyring then
// loads neither it nor GIO, GObject and libgcrypt, which it pulls in.

#include <libsecret/secret.h>

namespace tessaly {

struct SecretApi {
  decltype(&secret_password_lookup) lookup;
  decltype(&secret_password_lookup_finish) lookupFinish;
  decltype(&secret_password_store) store;
  decltype(&secret_password_store_finish) storeFinish;
  decltype(&secret_password_clear) clear;
  decltype(&secret_password_clear_finish) clearFinish;
  decltype(&secret_password_free) passwordFree;
  decltype(&g_main_context_new) contextNew;
  decltype(&g_main_context_unref) contextUnref;
  decltype(&g_main_context_push_thread_default) contextPush;
  decltype(&g_main_context_pop_thread_default) contextPop;
  decltype(&g_main_context_iteration) contextIteration;
  decltype(&g_timeout_source_new) timeoutSourceNew;
  decltype(&g_source_set_callback) sourceSetCallback;
  decltype(&g_source_attach) sourceAttach;
  decltype(&g_source_destroy) sourceDestroy;
  decltype(&g_source_unref) sourceUnref;
  decltype(&g_cancellable_new) cancellableNew;
  decltype(&g_cancellable_cancel) cancellableCancel;
  decltype(&g_object_ref) objectRef;
  decltype(&g_object_unref) objectUnref;
  decltype(&g_error_free) errorFree;
};

// Null when libsecret cannot be loaded (then the keyring is unavailable).
const SecretApi* Secret();

}  // namespace tessaly
