#pragma once

// libsoxr's calls, resolved when a resampler is first made rather than linked: loading the
// library with the program would lengthen every start, also of those that never resample.
// Without the library a resampler cannot be made: `create` fails with `missing()`, which says
// what is missing.

#include "core/library/late_library.h"

#include <soxr.h>

namespace quor::soxr {

struct Api {
  decltype(soxr_create)* create = nullptr;
  decltype(soxr_process)* process = nullptr;
  decltype(soxr_clear)* clear = nullptr;
  decltype(soxr_delete)* destroy = nullptr;
  decltype(soxr_io_spec)* ioSpec = nullptr;
  decltype(soxr_quality_spec)* qualitySpec = nullptr;
  decltype(soxr_runtime_spec)* runtimeSpec = nullptr;
};

inline const LateCalls<Api>& loaded() {
  return lateCalls<Api>("libsoxr.so.0", [](LateLibrary& library, Api& calls) {
    return library.resolve(calls.create, "soxr_create") &&
           library.resolve(calls.process, "soxr_process") &&
           library.resolve(calls.clear, "soxr_clear") &&
           library.resolve(calls.destroy, "soxr_delete") &&
           library.resolve(calls.ioSpec, "soxr_io_spec") &&
           library.resolve(calls.qualitySpec, "soxr_quality_spec") &&
           library.resolve(calls.runtimeSpec, "soxr_runtime_spec");
  });
}

// The calls, or null when the library or one of them is missing. Thread-safe.
inline const Api* api() { return loaded().calls; }

// What is missing ("library missing: libsoxr.so.0 ..."), or null when nothing is.
inline soxr_error_t missing() { return api() ? nullptr : loaded().missing.c_str(); }

inline soxr_io_spec_t ioSpec(soxr_datatype_t input, soxr_datatype_t output) {
  return api() ? api()->ioSpec(input, output) : soxr_io_spec_t{};
}
inline soxr_quality_spec_t qualitySpec(unsigned long recipe, unsigned long flags) {
  return api() ? api()->qualitySpec(recipe, flags) : soxr_quality_spec_t{};
}
inline soxr_runtime_spec_t runtimeSpec(unsigned threads) {
  return api() ? api()->runtimeSpec(threads) : soxr_runtime_spec_t{};
}
inline soxr_t create(double inputRate, double outputRate, unsigned channels, soxr_error_t* error,
                     const soxr_io_spec_t* io, const soxr_quality_spec_t* quality,
                     const soxr_runtime_spec_t* runtime) {
  if (!api()) {
    if (error != nullptr) *error = missing();
    return nullptr;
  }
  return api()->create(inputRate, outputRate, channels, error, io, quality, runtime);
}
inline soxr_error_t process(soxr_t resampler, soxr_in_t in, size_t inLength, size_t* used,
                            soxr_out_t out, size_t outLength, size_t* made) {
  return api() ? api()->process(resampler, in, inLength, used, out, outLength, made) : missing();
}
inline soxr_error_t clear(soxr_t resampler) { return api() ? api()->clear(resampler) : missing(); }
// A resampler exists only where the library loaded.
inline void destroy(soxr_t resampler) {
  if (api()) api()->destroy(resampler);
}

}  // namespace quor::soxr
