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
    std::optional<float> emrTransparent;
    bool operator==(const Mask&) const = default;
  };
  // Render buffering.
  std::optional<int> excessRenderIntervalBlocks;
  std::optional<int> maxExcessRenderBlocks;
  // Delay estimation.
  std::optional<int> delayDefaultBlocks;
  std::optional<int> delayFilters;
  std::optional<int> delayHysteresisBlocks;
  std::optional<int> delaySelectionInitial;
  std::optional<int> delaySelectionConverged;
  std::optional<float> delayEstimateSmoothing;
  std::optional<bool> detectPreEcho;
  std::optional<int> delayHeadroomSamples;
  std::optional<float> delaySmoothingFound;
  std::optional<float> delayCandidateThreshold;
  // Linear filters, in 4 ms blocks.
  std::optional<int> refinedBlocks;
  std::optional<int> coarseBlocks;
  std::optional<int> refinedInitialBlocks;
  std::optional<int> coarseInitialBlocks;
  std::optional<float> refinedLeakageConverged;
  std::optional<float> refinedLeakageDiverged;
  std::optional<float> refinedErrorFloor;
  std::optional<float> coarseRate;
  std::optional<float> coarseInitialRate;
  std::optional<int> configChangeBlocks;
  std::optional<float> initialStateSeconds;
  std::optional<int> coarseResetHangoverBlocks;
  std::optional<bool> conservativeInitialPhase;
  std::optional<bool> coarseOutputUsage;
  std::optional<bool> highPassEchoReference;
  // Linear cancellation the residual-echo estimate may count on, as power ratios.
  std::optional<float> erleMaxLow;
  std::optional<float> erleMaxHigh;
  std::optional<float> erleMin;
  std::optional<bool> erleOnsetDetection;
  std::optional<int> erleSections;
  // Echo path strength.
  std::optional<float> nearendReverbDecay;
  std::optional<float> defaultReverbDecay;
  std::optional<float> defaultEchoGain;
  std::optional<bool> echoCanSaturate;
  std::optional<bool> boundedErl;
  std::optional<bool> erleOnsetCompensationNearend;
  std::optional<bool> conservativeTail;
  // Echo audibility and render levels.
  std::optional<float> lowRenderLimit;
  std::optional<float> normalRenderLimit;
  std::optional<float> audibilityFloorPower;
  std::optional<float> audibilityThresholdLow;
  std::optional<float> audibilityThresholdMid;
  std::optional<float> audibilityThresholdHigh;
  std::optional<bool> useStationarity;
  std::optional<bool> useStationarityAtInit;
  std::optional<float> activeRenderLimit;
  std::optional<float> poorExcitationRenderLimit;
  // Echo removal control.
  std::optional<bool> hasClockDrift;
  std::optional<bool> linearAndStableEchoPath;
  // Echo model.
  std::optional<bool> modelReverbNonlinear;
  std::optional<int> renderPreWindow;
  std::optional<int> renderPostWindow;
  // Suppressor.
  std::optional<float> dominantNearendEnrThreshold;
  std::optional<int> dominantNearendTriggerBlocks;
  std::optional<float> dominantNearendExitThreshold;
  std::optional<float> dominantNearendSnrThreshold;
  std::optional<int> dominantNearendHoldBlocks;
  std::optional<bool> dominantNearendInitialPhase;
  std::optional<bool> dominantNearendUnboundedEcho;
  std::optional<int> nearendAverageBlocks;
  std::optional<bool> subbandNearendDetection;
  Mask nearendMaskLow;
  Mask nearendMaskHigh;
  Mask normalMaskLow;
  Mask normalMaskHigh;
  std::optional<float> normalMaxIncrease;
  std::optional<float> normalMaxDecreaseLow;
  std::optional<float> nearendMaxIncrease;
  std::optional<float> nearendMaxDecreaseLow;
  std::optional<float> highBandsEnrThreshold;
  std::optional<float> highBandsMaxGainDuringEcho;
  std::optional<bool> conservativeHfSuppression;
  std::optional<float> floorFirstIncrease;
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
