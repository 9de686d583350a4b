#pragma once

namespace quor {

// Why interpreting cannot start, in the order tested: the first that applies is reported.
enum class InterpreterBlock {
  invalidPair,
  noDirection,
  virtualMicMissing,
  virtualMicOutdated,
  systemAudioDenied
};

}  // namespace quor
