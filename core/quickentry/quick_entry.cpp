/*
 * Maps quick entries to and from their raw texts and decides which request is acted on. received()
 * answers at once or holds a request that arrives while the application is inactive, and
 * becameActive() hands the held one over if it is recent enough.
 */
#include "core/quickentry/quick_entry.h"

namespace quor {

QString toString(QuickEntry entry) {
  switch (entry) {
    case QuickEntry::faceToFace:
      return QStringLiteral("face_to_face");
    case QuickEntry::subtitlesOn:
      return QStringLiteral("subtitles_on");
    case QuickEntry::subtitlesOff:
      return QStringLiteral("subtitles_off");
  }
  return {};
}

template <>
std::optional<QuickEntry> fromString<QuickEntry>(QStringView text) {
  for (QuickEntry entry : kAllQuickEntries) {
    if (text == toString(entry)) return entry;
  }
  return std::nullopt;
}

std::optional<QuickEntry> QuickEntrySignalHold::received(std::optional<QuickEntry> entry,
                                                         bool isActive, Duration now) {
  // Answered in either state, and a request already held stays held.
  if (entry == QuickEntry::subtitlesOff) return entry;
  if (!isActive) {
    if (entry) {
      pending = Pending{*entry, now};
    } else {
      pending.reset();
    }
    return std::nullopt;
  }
  // A face-to-face request only counts as the one that activated the application.
  if (entry == QuickEntry::faceToFace && (!lastBecameActive || now - *lastBecameActive > window)) {
    return std::nullopt;
  }
  pending.reset();
  return entry;
}

std::optional<QuickEntry> QuickEntrySignalHold::becameActive(Duration now) {
  lastBecameActive = now;
  if (!pending) return std::nullopt;
  const Pending held = *pending;
  pending.reset();
  // The limit itself still passes: a request held at 10 s is honoured at 15 s and dropped after
  // that.
  if (now - held.since > window) return std::nullopt;
  return held.entry;
}

}  // namespace quor
