/*
 * Tries the candidate names in order, once per object, and keeps the first handle; a failed
 * attempt is remembered and never repeated.
 */
#include "text/lazy_library.h"

#include <dlfcn.h>

namespace tessaly {

LazyLibrary::LazyLibrary(std::initializer_list<const char*> names) : names_(names) {}

void* LazyLibrary::Symbol(const char* name) {
  std::call_once(opened_, [this] {
    for (const char* candidate : names_)
      if ((handle_ = dlopen(candidate, RTLD_NOW | RTLD_LOCAL)) != nullptr) break;
  });
  return handle_ == nullptr ? nullptr : dlsym(handle_, name);
}

}  // namespace tessaly
