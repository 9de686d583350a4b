#pragma once

// Synthesized audio, the state of the virtual-microphone driver, and what the virtual microphone
// carries.

#include "core/session/enum_text.h"

#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

namespace quor {

struct SynthesizedSpeech {
  // One channel.
  std::vector<float> samples{};
  // Samples per second; the output plays 48 000 Hz only.
  double sampleRate = 0.0;

  bool operator==(const SynthesizedSpeech&) const = default;
};

struct VirtualMicStatus {
  // The first case must stay default-constructible before its enclosing type is complete: no
  // member initialisers in it.
  struct Installed {
    std::int64_t version;
    bool operator==(const Installed&) const = default;
  };
  struct NotInstalled {
    bool operator==(const NotInstalled&) const = default;
  };
  // The driver cannot be used before a restart.
  struct NeedsRestart {
    bool operator==(const NeedsRestart&) const = default;
  };

  std::variant<Installed, NotInstalled, NeedsRestart> value = NotInstalled{};

  static VirtualMicStatus installed(std::int64_t version) { return {Installed{version}}; }
  static VirtualMicStatus notInstalled() { return {NotInstalled{}}; }
  static VirtualMicStatus needsRestart() { return {NeedsRestart{}}; }

  // The identifier under which the audio device list shows the virtual microphone. Its model
  // identifier is this, a full stop and the driver version.
  static constexpr QStringView deviceUID = u"io.quortech.translate.virtualmic";

  // The driver version in a model identifier: a positive decimal number of ASCII digits after
  // the device identifier and a full stop; none for anything else or when it does not fit.
  static std::optional<std::int64_t> version(QStringView modelUID);

  bool operator==(const VirtualMicStatus&) const = default;
};

// What the virtual microphone carries: nothing, the user's microphone unchanged, or the
// interpreter's speech.
enum class VirtualMicFeed { silent, passthrough, interpreter };

QString toString(VirtualMicFeed feed);
template <>
std::optional<VirtualMicFeed> fromString<VirtualMicFeed>(QStringView text);

// The interpreter's speech wins; otherwise the microphone goes through when both ends exist.
VirtualMicFeed decideVirtualMicFeed(bool microphoneOn, bool virtualMicPresent,
                                    bool interpreterLive);

}  // namespace quor
