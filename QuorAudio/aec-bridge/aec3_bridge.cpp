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
  explicit Factory(const webrtc::EchoCanceller3Config& config) : config_(config) {}
  std::unique_ptr<webrtc::EchoControl> Create(int sampleRateHz, int numRenderChannels,
                                              int numCaptureChannels) override {
    return std::make_unique<webrtc::EchoCanceller3>(config_, absl::nullopt, sampleRateHz,
                                                    numRenderChannels, numCaptureChannels);
  }

 private:
  webrtc::EchoCanceller3Config config_;
};

// The library logs to stderr by default; the audio threads must stay quiet.
void silenceLibraryLogging() {
  static std::once_flag once;
  std::call_once(once, [] {
    rtc::LogMessage::LogToDebug(rtc::LS_NONE);
    rtc::LogMessage::SetLogToStderr(false);
  });
}

webrtc::AudioProcessing::Config processingConfig(bool echoCancelling, bool noiseSuppression,
                                                 bool highPass, bool mobileMode) {
  webrtc::AudioProcessing::Config c;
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
  c.echo_canceller.enforce_high_pass_filtering = true;
  c.noise_suppression.enabled = noiseSuppression;
  c.noise_suppression.level = webrtc::AudioProcessing::Config::NoiseSuppression::kModerate;
  c.noise_suppression.analyze_linear_aec_output_when_available = false;
  c.transient_suppression.enabled = false;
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

// AEC3's defaults, tuned on speech played through reverberant rooms (delays of 30-200 ms, RT60 of
// 100-600 ms) and judged on what reaches the speech service, on the rooms tuned on and on as many
// rooms never tuned on. Every change of the delay estimate resets the adaptive filters, and filters
// placed after the onset of the response miss its loudest part, so the first settings make the
// estimate early and still:
// - an estimate that moves later by up to 25 blocks (100 ms) is ignored; with the default of one
//   block, double talk and long tails make it hop between the peaks of the response, and each hop
//   cost seconds of almost uncancelled echo (five rooms fell below 25 dB of ERLE, one to 10 dB);
// - the first consistent estimate is taken after 4 agreeing blocks and trusted after 5 (rather
//   than 5 and 20), so the hold above protects it before a later peak of a long tail wins; in a
//   600 ms room the estimate otherwise went 65 ms late and came back only after 10 s (14 dB);
// - the matched filters' lag is smoothed with 0.85 (rather than 0.7) of the previous one until a
//   delay is found: a long room's first estimate then no longer settles on a peak of the tail
//   20 ms after the onset, which the hold above keeps and which cost a 600 ms room 18 dB (10 dB
//   of ERLE left); the other rooms stay within 1 dB;
// - the filters start 12 ms (192 samples) rather than 2 ms before the estimate, so one a few
//   milliseconds late still leaves the direct sound inside them (a 600 ms room: 22 -> 27 dB);
// - the estimate is drawn back from the strongest peak to the onset of the response (a little on
//   top of the above: up to 1 dB more of the near end in the longest room);
// - four matched filters rather than five: they still reach some 400 ms of delay, twice the
//   longest room, the figures do not move, and the canceller costs 6% less.
// The linear filters then carry as much of the echo as they can, so the suppressor takes less of
// the near talker while both talk:
// - the refined filter spans 53 blocks (212 ms) rather than 13, the fast coarse one 43: reverb
//   beyond the filters is left to the suppressor, which can only remove it together with the near
//   end (at 30 blocks each the near end kept 4-6 dB less with the echo 10 dB louder than it, 1 dB
//   less at equal level). A coarse filter as long as the refined one kept 2 dB less in the longest
//   room;
// - at the start and after a reset the filters run at 40 blocks rather than 12, so they cover most
//   of a long room while they converge (at 12 ERLE fell to 20-25 dB in four rooms; at 30 three
//   600 ms rooms stayed at 23.5-25 dB, as they lose their first estimate's filters to a correction
//   of a few milliseconds);
// - the residual-echo estimate may count on 12 dB (low bands) and 6 dB (high bands) of linear
//   cancellation rather than 6 and 1.8 dB, which these filters achieve: 1 dB more of the near end
//   at equal level, 2-3 dB more with the echo 10 dB louder, ERLE unchanged;
// - the near end counts as dominant once it is 4.4 dB (rather than 6 dB) above the residual echo
//   for 8 blocks (rather than 12), and while it dominates the suppressor stays transparent up to an
//   echo-to-near ratio of 2 below 2 kHz and 0.3 above (rather than 1.09 and 0.1) and assumes a
//   shorter reverb (a decay of 0.5 rather than 0.83 per block): 0.5-1 dB more of the near end at
//   equal level and 1 dB with the echo 10 dB louder (3 dB in the longest room), for up to 2 dB of
//   ERLE (7 dB in that room, which keeps 33 dB).
// The longer filters make the canceller about a fifth dearer than the library's default one.
webrtc::EchoCanceller3Config tunedConfig() {
  webrtc::EchoCanceller3Config config;
  config.delay.num_filters = 4;
  config.delay.hysteresis_limit_blocks = 25;
  config.delay.delay_selection_thresholds = {4, 5};
  config.delay.delay_estimate_smoothing = .85f;
  config.delay.detect_pre_echo = true;
  config.delay.delay_headroom_samples = 192;
  config.filter.refined.length_blocks = 53;
  config.filter.coarse.length_blocks = 43;
  config.filter.refined_initial.length_blocks = 40;
  config.filter.coarse_initial.length_blocks = 40;
  config.erle.max_l = 16.f;
  config.erle.max_h = 4.f;
  config.ep_strength.nearend_len = .5f;
  config.suppressor.dominant_nearend_detection.enr_threshold = .36f;
  config.suppressor.dominant_nearend_detection.trigger_threshold = 8;
  auto& nearend = config.suppressor.nearend_tuning;
  nearend.mask_lf.enr_transparent = 2.f;
  nearend.mask_lf.enr_suppress = 3.f;
  nearend.mask_hf.enr_transparent = .3f;
  nearend.mask_hf.enr_suppress = .6f;
  return config;
}

// The reverse output is thrown away into a stack buffer of this size.
constexpr int kMaxFrameSamples = 960;

}  // namespace

struct Aec3Handle {
  rtc::scoped_refptr<webrtc::AudioProcessing> processor;
  webrtc::StreamConfig stream;
};

Aec3Handle* aec3_create(int sampleRate, int echoCancelling, int noiseSuppression, int highPass,
                        int mobileMode, int streamDelayMs, int delayFilters) {
  if (sampleRate <= 0 || sampleRate / 100 > kMaxFrameSamples) return nullptr;
  silenceLibraryLogging();
  std::unique_ptr<Aec3Handle> handle(new (std::nothrow) Aec3Handle());
  if (!handle) return nullptr;
  handle->stream = webrtc::StreamConfig(sampleRate, 1);

  webrtc::AudioProcessingBuilder builder;
  // An explicit filter count asks for the library's own configuration with that many delay filters.
  webrtc::EchoCanceller3Config config;
  if (delayFilters > 0) {
    config.delay.num_filters = static_cast<size_t>(delayFilters);
  } else {
    config = tunedConfig();
  }
  webrtc::EchoCanceller3Config::Validate(&config);
  builder.SetEchoControlFactory(std::make_unique<Factory>(config));
  handle->processor = builder.Create();
  if (!handle->processor) return nullptr;
  handle->processor->ApplyConfig(
      processingConfig(echoCancelling != 0, noiseSuppression != 0, highPass != 0, mobileMode != 0));
  if (streamDelayMs >= 0) handle->processor->set_stream_delay_ms(streamDelayMs);
  return handle.release();
}

void aec3_destroy(Aec3Handle* handle) { delete handle; }

int aec3_render(Aec3Handle* handle, const float* frame) {
  float scratch[kMaxFrameSamples];
  const float* source[] = {frame};
  float* destination[] = {scratch};
  return handle->processor->ProcessReverseStream(source, handle->stream, handle->stream,
                                                 destination);
}

double aec3_capture(Aec3Handle* handle, const float* input, float* output) {
  const auto started = std::chrono::steady_clock::now();
  const float* source[] = {input};
  float* destination[] = {output};
  handle->processor->ProcessStream(source, handle->stream, handle->stream, destination);
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - started)
      .count();
}

void aec3_set_delay(Aec3Handle* handle, int delayMs) {
  handle->processor->set_stream_delay_ms(delayMs);
}

void aec3_stats(Aec3Handle* handle, double* erleDb, int* delayMs, double* residualEchoLikelihood) {
  const auto stats = handle->processor->GetStatistics();
  if (erleDb) *erleDb = stats.echo_return_loss_enhancement.value_or(-1.0);
  if (delayMs) *delayMs = stats.delay_ms.value_or(-1);
  if (residualEchoLikelihood)
    *residualEchoLikelihood = stats.residual_echo_likelihood.value_or(-1.0);
}

}  // namespace quor
