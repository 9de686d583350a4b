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

// A library's calls, a struct `Calls` of function pointers that `resolve(library, calls)` fills
// and vouches for, opened and resolved once, on the first use from any thread. Null when the
// library, one of the calls or `resolve`'s own check fails. Each call site keeps its own: its
// `resolve` is a type of its own.
template <typename Calls, typename Resolve>
const Calls* lateCalls(const char* soname, Resolve resolve) {
  static const Calls* const loaded = [&]() -> const Calls* {
    static const LateLibrary library(soname);
    static Calls calls;
    return resolve(library, calls) ? &calls : nullptr;
  }();
  return loaded;
}

}  // namespace quor
