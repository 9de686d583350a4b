#pragma once

#include <string>
#include <utility>

namespace quor {

// Why a stage of the audio core could not be set up or could not convert a buffer. The capture
// layer hands it on to the engine as the AudioError of the same case.
struct DspError {
  enum class Kind { configuration, captureFailed };

  Kind kind = Kind::configuration;
  std::string reason{};

  static DspError configuration(std::string reason) {
    return {Kind::configuration, std::move(reason)};
  }
  static DspError captureFailed(std::string reason) {
    return {Kind::captureFailed, std::move(reason)};
  }

  bool operator==(const DspError&) const = default;
};

}  // namespace quor
