#pragma once

// The echo canceller's only door into WebRTC's audio processing (AEC3). Frames are mono, 32-bit
// float, 10 ms long (sample rate / 100 samples). Nothing of the library leaks through this header.

#include <optional>

namespace quor {

struct Aec3Handle;

// The settings of AEC3's configuration that a caller may change; each one left empty keeps the
// library's own default.
struct Aec3Tuning {
  struct Mask {
    std::optional<float> enrTransparent;
    std::optional<float> enrSuppress;
  };
  // Delay estimation.
  std::optional<int> delayFilters;
  std::optional<int> delayHysteresisBlocks;
  std::optional<int> delaySelectionInitial;
  std::optional<int> delaySelectionConverged;
  std::optional<float> delayEstimateSmoothing;
  std::optional<bool> detectPreEcho;
  std::optional<int> delayHeadroomSamples;
  // Linear filters, in 4 ms blocks.
  std::optional<int> refinedBlocks;
  std::optional<int> coarseBlocks;
  std::optional<int> refinedInitialBlocks;
  std::optional<int> coarseInitialBlocks;
  // Linear cancellation the residual-echo estimate may count on, as power ratios.
  std::optional<float> erleMaxLow;
  std::optional<float> erleMaxHigh;
  // Echo path strength.
  std::optional<float> nearendReverbDecay;
  // Suppressor.
  std::optional<float> dominantNearendEnrThreshold;
  std::optional<int> dominantNearendTriggerBlocks;
  Mask nearendMaskLow;
  Mask nearendMaskHigh;
  bool operator==(const Aec3Tuning&) const = default;
};

// Flags are nonzero for on. streamDelayMs < 0 leaves the delay unset. delayFilters <= 0 keeps the
// library's default echo controller; a positive count gives the library's default configuration
// with that many delay filters. Null when the processor cannot be made.
Aec3Handle* aec3_create(int sampleRate, int echoCancelling, int noiseSuppression, int highPass,
                        int mobileMode, int streamDelayMs, int delayFilters);
// The same with the library's configuration changed as the tuning says.
Aec3Handle* aec3_create_tuned(int sampleRate, int echoCancelling, int noiseSuppression,
                              int highPass, int mobileMode, int streamDelayMs,
                              const Aec3Tuning& tuning);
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
