#pragma once

// Test signals for judging the echo canceller from the outside: synthetic speech, a synthetic room
// between the loudspeaker and the microphone, and conversations laid out on a timeline.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace quor::echobench {

constexpr double kRate = 48000.0;
constexpr std::int64_t kBlock = 480;

// Speech of one espeak-ng voice at 48 kHz (synthesised at the engine's own rate and resampled),
// scaled so that its active level is levelDb dBFS. Empty when the engine cannot speak.
std::vector<float> speak(const std::string& voice, const std::vector<std::string>& sentences,
                         double levelDb);

// Loudspeaker to microphone: delayMs of nothing, then noise decaying by 60 dB over rt60Ms. The
// whole response carries gainDb of energy gain.
struct Room {
  double delayMs = 0;
  double rt60Ms = 0;
  double gainDb = 0;
  unsigned seed = 1;
};
std::vector<float> impulseResponse(const Room& room);

// Linear convolution, truncated to the length of the signal.
std::vector<float> convolve(std::span<const float> signal, std::span<const float> response);

// Level of the loud part of a signal: the RMS over the 10 ms frames within 30 dB of the loudest.
double activeLevelDb(std::span<const float> signal);

// Who talks when.
enum class Talk { farOnly, nearOnly, both, silence };
struct Stretch {
  Talk talk;
  double seconds;
};

// A conversation through a room, every component kept apart so that the measurements can look at
// each one. All vectors have the same length, a whole number of blocks.
struct Conversation {
  std::vector<float> far;   // what the loudspeaker plays (the canceller's reference)
  std::vector<float> echo;  // the far end as it reaches the microphone
  std::vector<float> near;  // the local talker at the microphone
  std::vector<float> mic;   // echo + near + background noise
};

// Lays the two talkers' speech on the timeline (each stretch takes the next piece of its talker's
// speech, faded in and out over 10 ms; the speech wraps around) and passes the far end through the
// room.
Conversation converse(std::span<const Stretch> timeline, std::span<const float> farSpeech,
                      std::span<const float> nearSpeech, const Room& room, double noiseDb,
                      unsigned seed);

}  // namespace quor::echobench
