#pragma once

// A system library opened when a feature first needs it rather than linked: every library the
// program links is mapped and relocated before main(), also in the starts that never use it.
// It stays loaded once opened. What is missing, the library or one of its calls, is kept as a
// sentence for the log and for the message the user reads.

#include <dlfcn.h>

#include <string>

namespace quor {

class LateLibrary {
 public:
  // `soname` as the package installs it, e.g. "libsoxr.so.0".
  explicit LateLibrary(const char* soname)
      : soname_(soname), handle_(dlopen(soname, RTLD_NOW | RTLD_LOCAL)) {
    if (handle_ == nullptr) {
      const char* why = dlerror();
      missing_ =
          "library missing: " + soname_ + (why != nullptr ? std::string(" (") + why + ")" : "");
    }
  }

  bool loaded() const { return handle_ != nullptr; }

  // Points `call` at the library's function `name`; false when the library or the call is
  // missing (the first such call is what `missing` names).
  template <typename Function>
  bool resolve(Function*& call, const char* name) {
    call = handle_ != nullptr ? reinterpret_cast<Function*>(dlsym(handle_, name)) : nullptr;
    if (call == nullptr && missing_.empty())
      missing_ = "library missing: " + soname_ + " has no " + name;
    return call != nullptr;
  }

  // For a library that is there but refuses to start: `what` went wrong.
  void fail(const std::string& what) {
    if (missing_.empty()) missing_ = "library failed: " + soname_ + " " + what;
  }

  // Empty while nothing is missing.
  const std::string& missing() const { return missing_; }

 private:
  std::string soname_;
  void* handle_;
  std::string missing_;
};

// A library's calls, a struct `Calls` of function pointers that `resolve(library, calls)` fills
// and vouches for, opened and resolved once, on the first use from any thread. `calls` is null
// when the library, one of the calls or `resolve`'s own check fails, and `missing` then says
// which. Each call site keeps its own: its `resolve` is a type of its own.
template <typename Calls>
struct LateCalls {
  const Calls* calls = nullptr;
  std::string missing;
};

template <typename Calls, typename Resolve>
const LateCalls<Calls>& lateCalls(const char* soname, Resolve resolve) {
  static const LateCalls<Calls> loaded = [&] {
    LateLibrary library(soname);
    static Calls calls;
    LateCalls<Calls> result;
    if (resolve(library, calls)) {
      result.calls = &calls;
    } else {
      if (library.missing().empty()) library.fail("could not be started");
      result.missing = library.missing();
    }
    return result;
  }();
  return loaded;
}

}  // namespace quor
