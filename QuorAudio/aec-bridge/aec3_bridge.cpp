/*
 * Turns calls on an opaque handle into calls on WebRTC's audio processor. Both create functions
 * end in createWith, which builds the processor, applies the settings and fixes one mono format
 * for all directions. After that, far-end frames enter through aec3_render as the echo reference,
 * and microphone frames pass through aec3_capture, which writes the cleaned frame. The handle
 * carries the processor and the format between calls, so a frame must hold a hundredth of a second
 * at the creation rate. The functions other than aec3_destroy dereference the handle unchecked, so
 * it must not be null.
 */
#include "QuorAudio/aec-bridge/aec3_bridge.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <new>

#include "api/audio/echo_canceller3_config.h"
#include "api/audio/echo_control.h"
#include "api/scoped_refptr.h"
#include "modules/audio_processing/aec3/echo_canceller3.h"
#include "modules/audio_processing/include/audio_processing.h"
#include "rtc_base/logging.h"

namespace quor {

namespace {

// Builds AEC3 with a configuration of our own.
class Factory : public webrtc::EchoControlFactory {
 public:
  // Keeps its own copy, so the configuration passed in may go away as soon as the factory is
  // built.
  explicit Factory(const webrtc::EchoCanceller3Config& config) : config_(config) {}
  std::unique_ptr<webrtc::EchoControl> Create(int sampleRateHz, int numRenderChannels,
                                              int numCaptureChannels) override {
    // The empty optional stands where a separate multichannel configuration could go. The streams
    // here are mono, so config_ is the one that counts.
    return std::make_unique<webrtc::EchoCanceller3>(config_, absl::nullopt, sampleRateHz,
                                                    numRenderChannels, numCaptureChannels);
  }

 private:
  webrtc::EchoCanceller3Config config_;
};

// The library logs to stderr by default; the audio threads must stay quiet.
void silenceLibraryLogging() {
  // These settings belong to the whole process, not to one processor, so they are made once even
  // if several handles are created at the same time.
  static std::once_flag once;
  std::call_once(once, [] {
    rtc::LogMessage::LogToDebug(rtc::LS_NONE);
    rtc::LogMessage::SetLogToStderr(false);
  });
}

// Spells out the processor's settings in full, so behaviour does not hang on the library's
// defaults for them. Only the four flags vary between handles; the rest is the same for each one.
webrtc::AudioProcessing::Config processingConfig(bool echoCancelling, bool noiseSuppression,
                                                 bool highPass, bool mobileMode) {
  webrtc::AudioProcessing::Config c;
  // Lets a 48 kHz stream be processed at its own rate instead of a reduced internal one.
  c.pipeline.maximum_internal_processing_rate = 48000;
  c.pipeline.multi_channel_render = false;
  c.pipeline.multi_channel_capture = false;
  c.pre_amplifier.enabled = false;
  c.pre_amplifier.fixed_gain_factor = 1.0f;
  c.capture_level_adjustment.enabled = false;
  c.capture_level_adjustment.pre_gain_factor = 1.0f;
  c.capture_level_adjustment.post_gain_factor = 1.0f;
  c.capture_level_adjustment.analog_mic_gain_emulation.enabled = false;
  c.capture_level_adjustment.analog_mic_gain_emulation.initial_level = 255;
  c.high_pass_filter.enabled = highPass;
  c.high_pass_filter.apply_in_full_band = true;
  c.echo_canceller.enabled = echoCancelling;
  c.echo_canceller.mobile_mode = mobileMode;
  c.echo_canceller.export_linear_aec_output = false;
  // With this set, AEC3 gets a high-passed microphone signal even when highPass is false, so
  // turning that flag off does not by itself remove the filter while echo cancelling is on.
  c.echo_canceller.enforce_high_pass_filtering = true;
  c.noise_suppression.enabled = noiseSuppression;
  c.noise_suppression.level = webrtc::AudioProcessing::Config::NoiseSuppression::kModerate;
  c.noise_suppression.analyze_linear_aec_output_when_available = false;
  c.transient_suppression.enabled = false;
  // The controller is off as a whole, so the switches nested below it that are true, such as
  // analog.enabled, have no effect unless agc1.enabled is turned on too.
  auto& agc1 = c.gain_controller1;
  agc1.enabled = false;
  agc1.mode = webrtc::AudioProcessing::Config::GainController1::kAdaptiveAnalog;
  agc1.target_level_dbfs = 3;
  agc1.compression_gain_db = 9;
  agc1.enable_limiter = true;
  auto& analog = agc1.analog_gain_controller;
  analog.enabled = true;
  analog.startup_min_volume = 0;
  analog.clipped_level_min = 70;
  analog.enable_digital_adaptive = true;
  analog.clipped_level_step = 15;
  analog.clipped_ratio_threshold = 0.1f;
  analog.clipped_wait_frames = 300;
  auto& predictor = analog.clipping_predictor;
  predictor.enabled = false;
  predictor.mode = webrtc::AudioProcessing::Config::GainController1::AnalogGainController::
      ClippingPredictor::kClippingEventPrediction;
  predictor.window_length = 5;
  predictor.reference_window_length = 5;
  predictor.reference_window_delay = 5;
  predictor.clipping_threshold = -1.0f;
  predictor.crest_factor_margin = 3.0f;
  predictor.use_predicted_step = true;
  auto& agc2 = c.gain_controller2;
  agc2.enabled = false;
  agc2.adaptive_digital.enabled = false;
  agc2.adaptive_digital.headroom_db = 5.0f;
  agc2.adaptive_digital.max_gain_db = 50.0f;
  agc2.adaptive_digital.initial_gain_db = 15.0f;
  agc2.adaptive_digital.max_gain_change_db_per_second = 6.0f;
  agc2.adaptive_digital.max_output_noise_level_dbfs = -50.0f;
  agc2.fixed_digital.gain_db = 0.0f;
  return c;
}

template <class T, class U>
void apply(const std::optional<T>& value, U& field) {
  // Tests whether a value is present, not what it is: an optional holding false or 0 is still
  // written. The cast bridges the tuning's int and the library's unsigned fields, where a negative
  // number wraps to a very large one before createWith has it validated.
  if (value) field = static_cast<U>(*value);
}

// Each threshold stands alone. A mask of {.1f, .15f, {}} changes the two enr limits and leaves
// emr_transparent at the library's value.
void applyMask(const Aec3Tuning::Mask& m,
               webrtc::EchoCanceller3Config::Suppressor::MaskingThresholds& into) {
  apply(m.enrTransparent, into.enr_transparent);
  apply(m.enrSuppress, into.enr_suppress);
  apply(m.emrTransparent, into.emr_transparent);
}

// Starts from the library's defaults and overlays the values that are set, so an empty tuning
// gives the default configuration. A new field in Aec3Tuning does nothing until it gets a line
// here. The order of the lines is free, since each writes a field of its own. The result is still
// unchecked; createWith validates it.
webrtc::EchoCanceller3Config configOf(const Aec3Tuning& t) {
  webrtc::EchoCanceller3Config config;
  apply(t.excessRenderIntervalBlocks, config.buffering.excess_render_detection_interval_blocks);
  apply(t.maxExcessRenderBlocks, config.buffering.max_allowed_excess_render_blocks);
  // A reference, as are the other shorthands below: a copy would take the writes and leave config
  // unchanged.
  auto& delay = config.delay;
  apply(t.delayDefaultBlocks, delay.default_delay);
  apply(t.delayFilters, delay.num_filters);
  apply(t.delayHysteresisBlocks, delay.hysteresis_limit_blocks);
  apply(t.delaySelectionInitial, delay.delay_selection_thresholds.initial);
  apply(t.delaySelectionConverged, delay.delay_selection_thresholds.converged);
  apply(t.delayEstimateSmoothing, delay.delay_estimate_smoothing);
  apply(t.delaySmoothingFound, delay.delay_estimate_smoothing_delay_found);
  apply(t.delayCandidateThreshold, delay.delay_candidate_detection_threshold);
  apply(t.detectPreEcho, delay.detect_pre_echo);
  apply(t.delayHeadroomSamples, delay.delay_headroom_samples);
  // The initial filters have lengths and rates of their own, so setting refinedBlocks alone leaves
  // refinedInitialBlocks at its default here.
  auto& filter = config.filter;
  apply(t.refinedBlocks, filter.refined.length_blocks);
  apply(t.coarseBlocks, filter.coarse.length_blocks);
  apply(t.refinedInitialBlocks, filter.refined_initial.length_blocks);
  apply(t.coarseInitialBlocks, filter.coarse_initial.length_blocks);
  apply(t.refinedLeakageConverged, filter.refined.leakage_converged);
  apply(t.refinedLeakageDiverged, filter.refined.leakage_diverged);
  apply(t.refinedErrorFloor, filter.refined.error_floor);
  apply(t.coarseRate, filter.coarse.rate);
  apply(t.coarseInitialRate, filter.coarse_initial.rate);
  apply(t.configChangeBlocks, filter.config_change_duration_blocks);
  apply(t.initialStateSeconds, filter.initial_state_seconds);
  apply(t.coarseResetHangoverBlocks, filter.coarse_reset_hangover_blocks);
  apply(t.conservativeInitialPhase, filter.conservative_initial_phase);
  apply(t.coarseOutputUsage, filter.enable_coarse_filter_output_usage);
  apply(t.highPassEchoReference, filter.high_pass_filter_echo_reference);
  // These are power ratios, not decibels: 4 is about 6 dB and 16 about 12 dB.
  apply(t.erleMaxLow, config.erle.max_l);
  apply(t.erleMaxHigh, config.erle.max_h);
  apply(t.erleMin, config.erle.min);
  apply(t.erleOnsetDetection, config.erle.onset_detection);
  apply(t.erleSections, config.erle.num_sections);
  auto& strength = config.ep_strength;
  apply(t.nearendReverbDecay, strength.nearend_len);
  apply(t.defaultReverbDecay, strength.default_len);
  apply(t.defaultEchoGain, strength.default_gain);
  apply(t.echoCanSaturate, strength.echo_can_saturate);
  apply(t.boundedErl, strength.bounded_erl);
  apply(t.erleOnsetCompensationNearend, strength.erle_onset_compensation_in_dominant_nearend);
  apply(t.conservativeTail, strength.use_conservative_tail_frequency_response);
  auto& audibility = config.echo_audibility;
  apply(t.lowRenderLimit, audibility.low_render_limit);
  apply(t.normalRenderLimit, audibility.normal_render_limit);
  apply(t.audibilityFloorPower, audibility.floor_power);
  apply(t.audibilityThresholdLow, audibility.audibility_threshold_lf);
  apply(t.audibilityThresholdMid, audibility.audibility_threshold_mf);
  apply(t.audibilityThresholdHigh, audibility.audibility_threshold_hf);
  apply(t.useStationarity, audibility.use_stationarity_properties);
  apply(t.useStationarityAtInit, audibility.use_stationarity_properties_at_init);
  apply(t.activeRenderLimit, config.render_levels.active_render_limit);
  apply(t.poorExcitationRenderLimit, config.render_levels.poor_excitation_render_limit);
  apply(t.hasClockDrift, config.echo_removal_control.has_clock_drift);
  apply(t.linearAndStableEchoPath, config.echo_removal_control.linear_and_stable_echo_path);
  apply(t.modelReverbNonlinear, config.echo_model.model_reverb_in_nonlinear_mode);
  apply(t.renderPreWindow, config.echo_model.render_pre_window_size);
  apply(t.renderPostWindow, config.echo_model.render_post_window_size);
  auto& suppressor = config.suppressor;
  auto& dominant = suppressor.dominant_nearend_detection;
  apply(t.dominantNearendEnrThreshold, dominant.enr_threshold);
  apply(t.dominantNearendTriggerBlocks, dominant.trigger_threshold);
  apply(t.dominantNearendExitThreshold, dominant.enr_exit_threshold);
  apply(t.dominantNearendSnrThreshold, dominant.snr_threshold);
  apply(t.dominantNearendHoldBlocks, dominant.hold_duration);
  apply(t.dominantNearendInitialPhase, dominant.use_during_initial_phase);
  apply(t.dominantNearendUnboundedEcho, dominant.use_unbounded_echo_spectrum);
  apply(t.nearendAverageBlocks, suppressor.nearend_average_blocks);
  apply(t.subbandNearendDetection, suppressor.use_subband_nearend_detection);
  // The suppressor uses nearend_tuning while the near end dominates and normal_tuning otherwise.
  // Changing one set, as captureTuning does with the normal masks, leaves the other at its
  // defaults.
  applyMask(t.nearendMaskLow, suppressor.nearend_tuning.mask_lf);
  applyMask(t.nearendMaskHigh, suppressor.nearend_tuning.mask_hf);
  applyMask(t.normalMaskLow, suppressor.normal_tuning.mask_lf);
  applyMask(t.normalMaskHigh, suppressor.normal_tuning.mask_hf);
  apply(t.normalMaxIncrease, suppressor.normal_tuning.max_inc_factor);
  apply(t.normalMaxDecreaseLow, suppressor.normal_tuning.max_dec_factor_lf);
  apply(t.nearendMaxIncrease, suppressor.nearend_tuning.max_inc_factor);
  apply(t.nearendMaxDecreaseLow, suppressor.nearend_tuning.max_dec_factor_lf);
  apply(t.highBandsEnrThreshold, suppressor.high_bands_suppression.enr_threshold);
  apply(t.highBandsMaxGainDuringEcho, suppressor.high_bands_suppression.max_gain_during_echo);
  apply(t.conservativeHfSuppression, suppressor.conservative_hf_suppression);
  apply(t.floorFirstIncrease, suppressor.floor_first_increase);
  return config;
}

// The reverse output is thrown away into a stack buffer of this size.
constexpr int kMaxFrameSamples = 960;

}  // namespace

// The stream format serves as input and output format in both directions. Deleting the handle
// drops its reference to the processor.
struct Aec3Handle {
  rtc::scoped_refptr<webrtc::AudioProcessing> processor;
  webrtc::StreamConfig stream;
};

namespace {

// A null configuration keeps the builder's own echo controller.
Aec3Handle* createWith(int sampleRate, int echoCancelling, int noiseSuppression, int highPass,
                       int mobileMode, int streamDelayMs,
                       const webrtc::EchoCanceller3Config* config) {
  // Keeps a frame within the scratch buffer of aec3_render: 48000 gives 480 samples and 96000
  // gives exactly 960, while 96100 gives 961 and is refused.
  if (sampleRate <= 0 || sampleRate / 100 > kMaxFrameSamples) return nullptr;
  silenceLibraryLogging();
  // The unique_ptr frees the half-built handle on each early return below.
  std::unique_ptr<Aec3Handle> handle(new (std::nothrow) Aec3Handle());
  if (!handle) return nullptr;
  handle->stream = webrtc::StreamConfig(sampleRate, 1);

  webrtc::AudioProcessingBuilder builder;
  if (config != nullptr) {
    // Validate corrects out-of-range values in place, so it works on a copy and the caller's
    // configuration stays as it was. The corrected values are then used rather than refused.
    webrtc::EchoCanceller3Config validated = *config;
    webrtc::EchoCanceller3Config::Validate(&validated);
    builder.SetEchoControlFactory(std::make_unique<Factory>(validated));
  }
  handle->processor = builder.Create();
  if (!handle->processor) return nullptr;
  handle->processor->ApplyConfig(
      processingConfig(echoCancelling != 0, noiseSuppression != 0, highPass != 0, mobileMode != 0));
  // Set up for the stream now rather than on the first frames, which arrive on real-time threads.
  webrtc::ProcessingConfig formats;
  // The frame calls later pass this same format, so the library sees no change and has no cause to
  // initialise again on an audio thread.
  for (auto& stream : formats.streams) stream = handle->stream;
  if (handle->processor->Initialize(formats) != webrtc::AudioProcessing::kNoError) return nullptr;
  // Zero is a real delay and is set; only a negative number leaves it unset.
  if (streamDelayMs >= 0) handle->processor->set_stream_delay_ms(streamDelayMs);
  // From here the caller owns the handle and must end it with aec3_destroy.
  return handle.release();
}

}  // namespace

Aec3Handle* aec3_create(int sampleRate, int echoCancelling, int noiseSuppression, int highPass,
                        int mobileMode, int streamDelayMs, int delayFilters) {
  // Passes no configuration, so no Factory is installed.
  if (delayFilters <= 0) {
    return createWith(sampleRate, echoCancelling, noiseSuppression, highPass, mobileMode,
                      streamDelayMs, nullptr);
  }
  // A local is enough, because createWith copies the configuration before it returns.
  webrtc::EchoCanceller3Config config;
  config.delay.num_filters = static_cast<size_t>(delayFilters);
  return createWith(sampleRate, echoCancelling, noiseSuppression, highPass, mobileMode,
                    streamDelayMs, &config);
}

Aec3Handle* aec3_create_tuned(int sampleRate, int echoCancelling, int noiseSuppression,
                              int highPass, int mobileMode, int streamDelayMs,
                              const Aec3Tuning& tuning) {
  const auto config = configOf(tuning);
  return createWith(sampleRate, echoCancelling, noiseSuppression, highPass, mobileMode,
                    streamDelayMs, &config);
}

// No other call may still be using the handle. EchoCanceller::swapIn ensures this by draining its
// in-flight calls first.
void aec3_destroy(Aec3Handle* handle) { delete handle; }

int aec3_render(Aec3Handle* handle, const float* frame) {
  // The library wants somewhere to write the processed far end, though only its analysis matters
  // here. A stack array avoids allocating on the audio thread; at 48 kHz 480 of its 960 floats are
  // used.
  float scratch[kMaxFrameSamples];
  const float* source[] = {frame};
  float* destination[] = {scratch};
  return handle->processor->ProcessReverseStream(source, handle->stream, handle->stream,
                                                 destination);
}

double aec3_capture(Aec3Handle* handle, const float* input, float* output) {
  const auto started = std::chrono::steady_clock::now();
  // The library takes one pointer per channel, so a mono frame becomes an array of one.
  const float* source[] = {input};
  float* destination[] = {output};
  handle->processor->ProcessStream(source, handle->stream, handle->stream, destination);
  // Converting to a double count of microseconds keeps the fraction: 1500 ns comes back as 1.5.
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - started)
      .count();
}

// Unlike createWith, this passes a negative delay on to the library instead of skipping it.
void aec3_set_delay(Aec3Handle* handle, int delayMs) {
  handle->processor->set_stream_delay_ms(delayMs);
}

void aec3_stats(Aec3Handle* handle, double* erleDb, int* delayMs, double* residualEchoLikelihood) {
  // One snapshot feeds all three results, so they belong together. A caller may pass null for
  // those it does not want.
  const auto stats = handle->processor->GetStatistics();
  if (erleDb) *erleDb = stats.echo_return_loss_enhancement.value_or(-1.0);
  if (delayMs) *delayMs = stats.delay_ms.value_or(-1);
  if (residualEchoLikelihood)
    *residualEchoLikelihood = stats.residual_echo_likelihood.value_or(-1.0);
}

}  // namespace quor
