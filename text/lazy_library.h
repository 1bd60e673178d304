#pragma once
// A shared library opened on first use instead of at start-up. The captcha
// codecs and the HTTP client pull in dozens of libraries; loading them only
// when the first request or image needs them keeps the window's start fast.

#include <initializer_list>
#include <mutex>
#include <vector>

namespace tessaly {

class LazyLibrary {
 public:
  // The first of the names that opens is used.
  LazyLibrary(std::initializer_list<const char*> names);

  // The address of the symbol, or null when the library or the symbol is
  // missing. The library is never closed.
  void* Symbol(const char* name);

  template <typename Function>
  bool Resolve(Function*& target, const char* name) {
    target = reinterpret_cast<Function*>(Symbol(name));
    return target != nullptr;
  }

 private:
  std::vector<const char*> names_;
  std::once_flag opened_;
  void* handle_ = nullptr;
};

}  // namespace tessaly
