#pragma once

// Requests that open the phone layout straight into one of its activities from outside the
// application, the keys of the store shared with the subtitles control, and the hold that decides
// whether a request arriving around the moment the application becomes active is still honoured.
//
//   QuickEntrySignalHold hold;
//   hold.received(QuickEntry::faceToFace, /*isActive=*/false, now);  // held
//   if (auto entry = hold.becameActive(now + 2s)) inbox.receive(*entry);

#include "core/async/clock.h"
#include "core/session/enum_text.h"

#include <QString>
#include <QStringView>

#include <array>
#include <chrono>
#include <optional>

namespace quor {

enum class QuickEntry { faceToFace, subtitlesOn, subtitlesOff };
inline constexpr std::array<QuickEntry, 3> kAllQuickEntries{
    QuickEntry::faceToFace, QuickEntry::subtitlesOn, QuickEntry::subtitlesOff};
// "face_to_face", "subtitles_on", "subtitles_off".
QString toString(QuickEntry entry);
// Exactly the three raw values, case-sensitive.
template <>
std::optional<QuickEntry> fromString<QuickEntry>(QStringView text);

namespace SubtitlesControlKeys {
inline constexpr QStringView kind = u"io.quortech.translate.subtitles";
inline constexpr QStringView isOn = u"subtitles.running";
inline constexpr QStringView appGroupInfoKey = u"QUOR_APP_GROUP";
}  // namespace SubtitlesControlKeys

// Times are readings of the owner's monotonic clock; the hold never reads a clock itself.
struct QuickEntrySignalHold {
  static constexpr Duration window = std::chrono::seconds(5);

  struct Pending {
    QuickEntry entry = QuickEntry::faceToFace;
    Duration since{};
    bool operator==(const Pending&) const = default;
  };

  std::optional<Pending> pending{};
  std::optional<Duration> lastBecameActive{};

  // The request to act on now, or none. An absent entry while inactive clears what is held.
  std::optional<QuickEntry> received(std::optional<QuickEntry> entry, bool isActive, Duration now);
  // A held request still within the window; the hold is empty afterwards.
  std::optional<QuickEntry> becameActive(Duration now);

  bool operator==(const QuickEntrySignalHold&) const = default;
};

}  // namespace quor
