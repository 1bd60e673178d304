/*
 * Opens libsecret on the first call to Secret() and fills a table with the functions the keyring
 * code uses. The work sits in the initializer of a function-local static, so it runs once even
 * when several threads ask together, and the others wait for it. The outcome is all or nothing: a
 * full table or null.
 */
#include "keyring/secret_api.h"

#include "text/lazy_library.h"

namespace tessaly {

const SecretApi* Secret() {
  // Never destroyed: a keyring call may still run on its thread while the
  // process ends.
  static const SecretApi* api = []() -> const SecretApi* {
    // GLib, GObject and GIO come with it; their symbols are found through it.
    static auto* library = new LazyLibrary({"libsecret-1.so.0"});
    auto* table = new SecretApi();
    // The chain stops at the first symbol that does not resolve. A function added to SecretApi
    // needs its line here too, or its pointer stays null in a table that passes as complete.
    const bool complete =
        library->Resolve(table->lookup, "secret_password_lookup") &&
        library->Resolve(table->lookupFinish, "secret_password_lookup_finish") &&
        library->Resolve(table->store, "secret_password_store") &&
        library->Resolve(table->storeFinish, "secret_password_store_finish") &&
        library->Resolve(table->clear, "secret_password_clear") &&
        library->Resolve(table->clearFinish, "secret_password_clear_finish") &&
        library->Resolve(table->passwordFree, "secret_password_free") &&
        library->Resolve(table->contextNew, "g_main_context_new") &&
        library->Resolve(table->contextUnref, "g_main_context_unref") &&
        library->Resolve(table->contextPush, "g_main_context_push_thread_default") &&
        library->Resolve(table->contextPop, "g_main_context_pop_thread_default") &&
        library->Resolve(table->contextIteration, "g_main_context_iteration") &&
        library->Resolve(table->timeoutSourceNew, "g_timeout_source_new") &&
        library->Resolve(table->sourceSetCallback, "g_source_set_callback") &&
        library->Resolve(table->sourceAttach, "g_source_attach") &&
        library->Resolve(table->sourceDestroy, "g_source_destroy") &&
        library->Resolve(table->sourceUnref, "g_source_unref") &&
        library->Resolve(table->cancellableNew, "g_cancellable_new") &&
        library->Resolve(table->cancellableCancel, "g_cancellable_cancel") &&
        library->Resolve(table->objectRef, "g_object_ref") &&
        library->Resolve(table->objectUnref, "g_object_unref") &&
        library->Resolve(table->errorFree, "g_error_free");
    // Callers therefore test only the table pointer, not its entries.
    return complete ? table : nullptr;
  }();
  // A failure is kept as well: later calls return null without trying again.
  return api;
}

}  // namespace tessaly
