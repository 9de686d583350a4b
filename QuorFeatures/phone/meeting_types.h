#pragma once

// The values of the face-to-face meeting mode: its two caption panels, a panel's lines, the rows
// of the classic layout and a line waiting to be read aloud.

#include "core/session/languages.h"
#include "core/session/transcript_types.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <array>
#include <optional>

namespace quor {

// The bottom panel is read by whoever speaks the pair's `from`, the top one (turned towards the
// person across the device) by whoever speaks its `to`.
enum class PanelSide { top, bottom };
inline constexpr std::array<PanelSide, 2> kPanelSides{PanelSide::top, PanelSide::bottom};
inline PanelSide otherSide(PanelSide side) {
  return side == PanelSide::top ? PanelSide::bottom : PanelSide::top;
}

struct MeetingLine {
  QUuid id{};
  CaptionText caption{};
  std::optional<QDateTime> start{};
  bool operator==(const MeetingLine&) const = default;
};

struct PanelContent {
  QList<MeetingLine> history{};
  std::optional<MeetingLine> latest{};
  bool latestIsLive = false;
  std::optional<CaptionText> lastFinal{};

  static const PanelContent& empty();
  bool operator==(const PanelContent&) const = default;
};

struct ClassicRow {
  QUuid id{};
  std::optional<CaptionText> original{};
  std::optional<CaptionText> translation{};
  std::optional<QDateTime> start{};
  bool isLive = false;
  bool operator==(const ClassicRow&) const = default;
};

struct ReadAloudItem {
  PanelSide side = PanelSide::top;
  QString text{};
  LanguageCode language{};
  bool operator==(const ReadAloudItem&) const = default;
};

}  // namespace quor
