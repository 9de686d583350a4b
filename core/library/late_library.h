#pragma once

// A system library opened when a feature first needs it rather than linked: every library the
// program links is mapped and relocated before main(), also in the starts that never use it.
// It stays loaded once opened.

#include <dlfcn.h>

namespace quor {

class LateLibrary {
 public:
  // `soname` as the package installs it, e.g. "libsoxr.so.0".
  explicit LateLibrary(const char* soname) : handle_(dlopen(soname, RTLD_NOW | RTLD_LOCAL)) {}

  bool loaded() const { return handle_ != nullptr; }

  // Points `call` at the library's function `name`; false when the library or the call is
  // missing.
  template <typename Function>
  bool resolve(Function*& call, const char* name) const {
    call = handle_ != nullptr ? reinterpret_cast<Function*>(dlsym(handle_, name)) : nullptr;
    return call != nullptr;
  }

 private:
  void* handle_;
};

}  // namespace quor
