#pragma once

// Far ends other than speech, a second family of rooms, and the microphone's own clock: the
// signals of the echo sweep, which draws every case from its seed.

#include <cstdint>
#include <span>
#include <vector>

namespace quor::echobench {

// Chords of harmonic notes held for seconds with a slight vibrato; with percussion, a kick, a
// snare and a hi-hat on top. At 48 kHz, active level levelDb dBFS, nothing above 10 kHz.
std::vector<float> music(double seconds, bool percussion, unsigned seed, double levelDb);

// Bursts of coloured noise, 0.2-1 s long, of varying level, with short gaps.
std::vector<float> noiseBursts(double seconds, unsigned seed, double levelDb);

// A room with a loudspeaker in it: the direct sound after delayMs, early reflections within 25 ms,
// a tail whose highs decay twice as fast as its lows (RT60 rt60Ms for the lows), all through the
// loudspeaker's high-pass at highPassHz. Unit energy.
std::vector<float> loudspeakerRoom(double delayMs, double rt60Ms, double highPassHz, unsigned seed);

// signal (at fromRate) read at toRate, the reading clock running driftPpm fast: band-limited
// interpolation with a windowed sinc.
std::vector<float> resampleDrifting(std::span<const float> signal, double fromRate, double toRate,
                                    double driftPpm);

}  // namespace quor::echobench
