/*
 * Synthesises espeak-ng voices, builds a decaying-noise room response and mixes both into
 * microphone signals, as mono float vectors at 48 kHz. Speech flows from the engine's callback
 * into a buffer of shorts, then through the resampler and a gain that activeLevelDb determines.
 * converse lays speech on two tracks, convolves the far one with the room and adds near end and
 * noise. The engine is the one piece of state shared between calls, so speak serialises its use;
 * the other public functions work on their arguments alone, and their randomness comes from the
 * given seeds.
 */
#include "bench/audio-echo/echo_room.h"

#include <espeak-ng/speak_lib.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <mutex>
#include <numbers>
#include <random>

#include "QuorAudio/pcm/mono_resampler.h"

namespace quor::echobench {

namespace {

// The engine calls this during synthesis; user_data is the vector that speak passes to
// espeak_Synth. Calls without samples, such as the one ending a text, add nothing. Returning 0
// tells the engine to go on, 1 would abort.
int collect(short* samples, int count, espeak_EVENT* events) {
  if (samples == nullptr || count <= 0 || events == nullptr) return 0;
  auto* into = static_cast<std::vector<short>*>(events->user_data);
  if (into != nullptr) into->insert(into->end(), samples, samples + count);
  return 0;
}

// The engine is one per process; initialise it once and speak one text at a time.
int engineRate() {
  // A failed initialisation is remembered too: later calls return the same non-positive rate
  // without trying again, and speak answers with an empty vector.
  static std::once_flag once;
  static int rate = 0;
  std::call_once(once, [] {
    rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, 0);
    if (rate > 0) espeak_SetSynthCallback(collect);
  });
  return rate;
}

std::vector<float> resampleTo48k(const std::vector<short>& pcm, int rate) {
  constexpr std::int64_t kPiece = 4096;
  auto resampler = MonoResampler::create(kPiece, rate);
  if (!resampler) return {};
  std::vector<float> in(kPiece);
  std::vector<float> out;
  out.reserve(static_cast<std::size_t>(pcm.size() * kRate / rate) + 64);
  for (std::size_t start = 0; start < pcm.size(); start += kPiece) {
    const auto n = std::min<std::size_t>(kPiece, pcm.size() - start);
    // Dividing by 32768 maps the 16-bit range to [-1, 1): -32768 becomes -1.0 and 16384 becomes
    // 0.5.
    for (std::size_t i = 0; i < n; ++i) in[i] = pcm[start + i] / 32768.0f;
    const auto produced = (*resampler)->resample(in.data(), static_cast<std::int64_t>(n));
    out.insert(out.end(), produced.begin(), produced.end());
  }
  return out;
}

void scaleTo(std::vector<float>& signal, double levelDb) {
  const double now = activeLevelDb(signal);
  // An amplitude gain, hence 20 and not 10: from -26 dB to a target of -20 dB it is 10^(6/20),
  // about 2.
  const auto gain = static_cast<float>(std::pow(10.0, (levelDb - now) / 20.0));
  for (auto& s : signal) s *= gain;
}

using Complex = std::complex<double>;

// In-place iterative radix-2 transform; size is a power of two.
void fft(std::vector<Complex>& a, bool inverse) {
  const std::size_t n = a.size();
  // Bit-reversal order, with j counting as a reversed i: for n = 8, i = 1, 2, 3 gives j = 4, 2, 6.
  // Swapping only when i < j keeps a pair from being swapped back.
  for (std::size_t i = 1, j = 0; i < n; ++i) {
    std::size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (std::size_t len = 2; len <= n; len <<= 1) {
    const double angle = 2 * std::numbers::pi / static_cast<double>(len) * (inverse ? 1 : -1);
    const Complex step(std::cos(angle), std::sin(angle));
    for (std::size_t i = 0; i < n; i += len) {
      Complex w(1);
      for (std::size_t k = 0; k < len / 2; ++k) {
        const Complex u = a[i + k];
        const Complex v = a[i + k + len / 2] * w;
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
        w *= step;
      }
    }
  }
  // The forward pass is unscaled, so dividing by n here makes a forward and inverse pair return
  // the input.
  if (inverse) {
    for (auto& x : a) x /= static_cast<double>(n);
  }
}

}  // namespace

std::vector<float> speak(const std::string& voice, const std::vector<std::string>& sentences,
                         double levelDb) {
  const int rate = engineRate();
  if (rate <= 0) return {};
  static std::mutex engine;
  // The selected voice belongs to the whole engine, so the lock spans choosing it and speaking
  // every sentence.
  std::lock_guard lock(engine);
  if (espeak_SetVoiceByName(voice.c_str()) != EE_OK) return {};
  std::vector<short> pcm;
  for (const auto& text : sentences) {
    // The size counts the terminating zero. All sentences append to one pcm, so they are later
    // levelled together and keep their relative loudness.
    espeak_Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr,
                 &pcm);
    espeak_Synchronize();
  }
  auto speech = resampleTo48k(pcm, rate);
  if (!speech.empty()) scaleTo(speech, levelDb);
  return speech;
}

std::vector<float> impulseResponse(const Room& room) {
  const auto delay = static_cast<std::size_t>(std::lround(room.delayMs * kRate / 1000.0));
  const auto tail = static_cast<std::size_t>(std::lround(room.rt60Ms * kRate / 1000.0));
  std::vector<float> h(delay + tail, 0.0f);
  std::mt19937 random(room.seed);
  std::normal_distribution<double> noise(0.0, 1.0);
  // 60 dB of amplitude decay over the tail: a factor of 1000.
  const double rate = std::log(1000.0) / static_cast<double>(tail);
  double energy = 0;
  for (std::size_t k = 0; k < tail; ++k) {
    const double v = noise(random) * std::exp(-rate * static_cast<double>(k));
    h[delay + k] = static_cast<float>(v);
    energy += v * v;
  }
  // Dividing by the root of the summed squares gives the response unit energy before the gain,
  // whatever the seed or tail length; at gainDb = 0 the squares sum to 1.
  const double scale = std::pow(10.0, room.gainDb / 20.0) / std::sqrt(energy);
  for (auto& v : h) v = static_cast<float>(v * scale);
  return h;
}

std::vector<float> convolve(std::span<const float> signal, std::span<const float> response) {
  std::vector<float> out(signal.size(), 0.0f);
  if (signal.empty() || response.empty()) return out;
  std::size_t size = 1;
  while (size < 2 * response.size()) size <<= 1;
  // Overlap-add: a piece of step samples convolved with the response fills exactly size samples,
  // so the circular product does not wrap. A response of 3 gives size 8 and step 6, and 6 + 3 - 1
  // = 8.
  const std::size_t step = size - response.size() + 1;
  std::vector<Complex> kernel(size);
  std::copy(response.begin(), response.end(), kernel.begin());
  fft(kernel, false);
  std::vector<Complex> piece(size);
  for (std::size_t start = 0; start < signal.size(); start += step) {
    const auto n = std::min(step, signal.size() - start);
    // piece still holds the previous inverse transform, and the zeros past n are the padding that
    // prevents wrapping.
    std::fill(piece.begin(), piece.end(), Complex{});
    std::copy_n(signal.begin() + static_cast<std::ptrdiff_t>(start), n, piece.begin());
    fft(piece, false);
    for (std::size_t i = 0; i < size; ++i) piece[i] *= kernel[i];
    fft(piece, true);
    const auto end = std::min(signal.size(), start + size);
    // Added, not assigned, because each piece's tail overlaps the start of the next; end cuts the
    // last tail at the signal's length.
    for (std::size_t i = start; i < end; ++i) out[i] += static_cast<float>(piece[i - start].real());
  }
  return out;
}

double activeLevelDb(std::span<const float> signal) {
  std::vector<double> frames;
  for (std::size_t start = 0; start + kBlock <= signal.size(); start += kBlock) {
    double sum = 0;
    for (std::size_t i = 0; i < kBlock; ++i) sum += double{signal[start + i]} * signal[start + i];
    frames.push_back(sum / kBlock);
  }
  if (frames.empty()) return -120;
  const double loudest = *std::max_element(frames.begin(), frames.end());
  double sum = 0;
  std::size_t active = 0;
  for (const double f : frames) {
    // Frames hold mean power, so 1e-3 is 30 dB. The loudest frame passes its own test, even in
    // silence, so active is at least 1. Powers of 0.01, 0.01 and 0.000001 average the first two
    // and give -20 dB.
    if (f >= loudest * 1e-3) {
      sum += f;
      ++active;
    }
  }
  return 10 * std::log10(std::max(sum / static_cast<double>(active), 1e-12));
}

Conversation converse(std::span<const Stretch> timeline, std::span<const float> farSpeech,
                      std::span<const float> nearSpeech, const Room& room, double noiseDb,
                      unsigned seed) {
  double seconds = 0;
  for (const auto& s : timeline) seconds += s.seconds;
  const auto blocks = static_cast<std::size_t>(std::ceil(seconds * kRate / kBlock));
  const std::size_t length = blocks * kBlock;
  Conversation c;
  c.far.assign(length, 0.0f);
  c.near.assign(length, 0.0f);

  // The cursors outlive the stretches, so a talker resumes where the last stretch stopped.
  std::size_t farCursor = 0;
  std::size_t nearCursor = 0;
  const auto lay = [](std::vector<float>& into, std::size_t at, std::size_t n,
                      std::span<const float> speech, std::size_t& cursor) {
    if (speech.empty()) return;
    constexpr std::size_t kFade = 480;
    for (std::size_t i = 0; i < n && at + i < into.size(); ++i) {
      // The gain is 0 at both end samples and 0.5 at i = 240; a stretch under 961 samples never
      // reaches full level.
      const double edge = static_cast<double>(std::min({i, n - 1 - i, kFade})) / kFade;
      into[at + i] = static_cast<float>(speech[cursor] * edge);
      cursor = (cursor + 1) % speech.size();
    }
  };
  std::size_t at = 0;
  for (const auto& s : timeline) {
    const auto n = static_cast<std::size_t>(std::lround(s.seconds * kRate));
    if (s.talk == Talk::farOnly || s.talk == Talk::both) lay(c.far, at, n, farSpeech, farCursor);
    if (s.talk == Talk::nearOnly || s.talk == Talk::both) {
      lay(c.near, at, n, nearSpeech, nearCursor);
    }
    at += n;
  }

  // The whole track is convolved at once, so echo rings on into the stretches after the far end
  // stops.
  c.echo = convolve(c.far, impulseResponse(room));
  std::mt19937 random(seed);
  std::normal_distribution<double> noise(0.0, std::pow(10.0, noiseDb / 20.0));
  c.mic.resize(length);
  for (std::size_t i = 0; i < length; ++i) {
    c.mic[i] = c.echo[i] + c.near[i] + static_cast<float>(noise(random));
  }
  return c;
}

}  // namespace quor::echobench
