#pragma once

// The echo canceller's only door into WebRTC's audio processing (AEC3). Frames are mono, 32-bit
// float, 10 ms long (sample rate / 100 samples). Nothing of the library leaks through this header.

namespace quor {

struct Aec3Handle;

// Flags are nonzero for on. streamDelayMs < 0 leaves the delay unset. delayFilters <= 0 gives the
// canceller tuned for rooms; a positive count gives the library's default configuration with that
// many delay filters. Null when the processor cannot be made.
Aec3Handle* aec3_create(int sampleRate, int echoCancelling, int noiseSuppression, int highPass,
                        int mobileMode, int streamDelayMs, int delayFilters);
// Null does nothing.
void aec3_destroy(Aec3Handle* handle);
// Analyses one far-end frame; the library's status (0 = success).
int aec3_render(Aec3Handle* handle, const float* frame);
// Cancels echo in one microphone frame (input and output may be the same buffer); returns the
// microseconds the call took.
double aec3_capture(Aec3Handle* handle, const float* input, float* output);
void aec3_set_delay(Aec3Handle* handle, int delayMs);
// Values the library does not report are -1.
void aec3_stats(Aec3Handle* handle, double* erleDb, int* delayMs, double* residualEchoLikelihood);

}  // namespace quor
