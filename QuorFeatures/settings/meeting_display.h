#pragma once

// How the captions of the face-to-face mode look: the stored styles of the newest and earlier
// captions, scroll sync and layout, and the concrete look of one caption derived from them.

#include "stored_document.h"

#include "core/json/json.h"
#include "core/session/enum_text.h"

#include <QString>
#include <QStringView>

#include <optional>
#include <variant>

namespace quor {

enum class CaptionRole { latest, earlier };

enum class MeetingFont { defaultFont, serif, monospace };
QString toString(MeetingFont font);
template <>
std::optional<MeetingFont> fromString<MeetingFont>(QStringView text);

enum class MeetingColour { defaultColour, teal, blue, green, orange, purple, red };
QString toString(MeetingColour colour);
template <>
std::optional<MeetingColour> fromString<MeetingColour>(QStringView text);

enum class MeetingLayout { conversation, classic };
QString toString(MeetingLayout layout);
template <>
std::optional<MeetingLayout> fromString<MeetingLayout>(QStringView text);

struct MeetingTextStyle {
  double size = 0;  // points
  MeetingFont font = MeetingFont::defaultFont;
  MeetingColour colour = MeetingColour::defaultColour;

  Json toJson() const;
  // All three members required.
  static Decoded<MeetingTextStyle> fromJson(const Json& value);

  bool operator==(const MeetingTextStyle&) const = default;
};

struct CaptionInk {
  struct Palette {
    MeetingColour colour = MeetingColour::defaultColour;
    bool operator==(const Palette&) const = default;
  };
  struct PanelFinal {
    bool operator==(const PanelFinal&) const = default;
  };
  struct Muted {
    bool operator==(const Muted&) const = default;
  };
  std::variant<Palette, PanelFinal, Muted> value = Muted{};

  static CaptionInk palette(MeetingColour c) { return {Palette{c}}; }
  static CaptionInk panelFinal() { return {PanelFinal{}}; }
  static CaptionInk muted() { return {Muted{}}; }

  bool operator==(const CaptionInk&) const = default;
};

struct CaptionLook {
  double size = 0;
  MeetingFont font = MeetingFont::defaultFont;
  CaptionInk ink{};
  bool italic = false;

  bool operator==(const CaptionLook&) const = default;
};

struct ClassicRowLook {
  CaptionLook original{};
  CaptionLook translation{};

  bool operator==(const ClassicRowLook&) const = default;
};

struct MeetingDisplay {
  static constexpr double minSize = 14;
  static constexpr double maxSize = 56;
  static constexpr double classicOriginalRatio = 0.75;
  static constexpr double classicOriginalMinSize = 12;

  MeetingTextStyle latest{35, MeetingFont::defaultFont, MeetingColour::defaultColour};
  MeetingTextStyle earlier{22, MeetingFont::defaultFont, MeetingColour::defaultColour};
  bool scrollSync = true;
  MeetingLayout layout = MeetingLayout::conversation;

  CaptionLook look(CaptionRole role, bool isLive, bool compact) const;
  ClassicRowLook classicLook(bool isLatest, bool isLive, bool compact) const;

  Json toJson() const;
  // Strict: every member required with its exact type and case.
  static Decoded<MeetingDisplay> fromJson(const Json& value);
  // Member by member: what cannot be read keeps its default and its stored form.
  static MeetingDisplay read(const MemberReader& reader);

  bool operator==(const MeetingDisplay&) const = default;
};

}  // namespace quor
