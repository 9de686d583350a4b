#include <pipewire/extensions/metadata.h>
#include <pipewire/pipewire.h>

#include "QuorAudio/pipewire/pipewire_api.h"

#include <dlfcn.h>

namespace quor::pipewire {

const Api& api() {
  static const Api table = [] {
    Api api;
    // Already loaded as our dependency; dlsym on its handle skips any stand-in in the program.
    void* library = dlopen("libpipewire-0.3.so.0", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return api;
    bool all = true;
#define QUOR_PIPEWIRE_LOAD(name)                                          \
  api.name = reinterpret_cast<decltype(api.name)>(dlsym(library, #name)); \
  all = all && api.name != nullptr;
    QUOR_PIPEWIRE_FUNCTIONS(QUOR_PIPEWIRE_LOAD)
#undef QUOR_PIPEWIRE_LOAD
    api.loaded = all;
    return api;
  }();
  return table;
}

}  // namespace quor::pipewire
