#pragma once

// The preferences only the desktop application has, kept as one JSON document under
// "desktop.v1" and read field by field.

#include "meeting_display.h"
#include "permission_states.h"
#include "stored_document.h"

#include "core/assistant/fast_action.h"
#include "core/interpreter/interpreter_routes.h"
#include "core/json/json.h"

#include <QList>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace quor {

struct TranscriptStyle {
  static constexpr double minSize = 16;
  static constexpr double maxSize = 36;

  double size = 19;
  MeetingFont font = MeetingFont::defaultFont;
  MeetingColour colour = MeetingColour::defaultColour;
  bool showOriginal = true;

  // The point size of the original-language text.
  double originalSize() const { return size * 0.75; }

  bool operator==(const TranscriptStyle&) const = default;
};

enum class DesktopSubtitleSize { medium, large };
inline constexpr std::array<DesktopSubtitleSize, 2> kDesktopSubtitleSizes{
    DesktopSubtitleSize::medium, DesktopSubtitleSize::large};
QString toString(DesktopSubtitleSize size);
template <>
std::optional<DesktopSubtitleSize> fromString<DesktopSubtitleSize>(QStringView text);
double points(DesktopSubtitleSize size);

struct DesktopTopic {
  std::optional<QString> presetID{};
  QString name{};
  QString domain{};
  QString topic{};
  QString terms{};
  QString speakers{};

  bool operator==(const DesktopTopic&) const = default;
};

struct DesktopSettings {
  static constexpr double minOpacity = 0.3;
  static constexpr double maxOpacity = 1.0;
  static constexpr double defaultSubtitleOpacity = 0.3;

  TranscriptStyle transcript{};
  DesktopSubtitleSize subtitleSize = DesktopSubtitleSize::medium;
  double subtitleOpacity = defaultSubtitleOpacity;
  bool assistantCollapsed = false;
  SystemAudioPermission lastSystemAudioPermission = SystemAudioPermission::unknown;
  std::optional<DesktopTopic> topic{};
  std::optional<QString> assistantModel{};  // legacy; moved into the app settings at start
  QList<FastAction> fastActions = DefaultFastActions::all();
  bool interpreterEnabled = false;
  bool interpreterReadsTheirs = true;
  bool interpreterReadsMine = true;
  InterpreterOriginalLevel interpreterOriginalLevel = InterpreterOriginalLevel::reduced;
  std::optional<std::int64_t> virtualMicPromptedVersion{};

  Json toJson() const;
  // Field by field from the defaults; what cannot be read keeps its default (and its stored
  // form in `document`). Sizes and opacity are clamped into their ranges.
  static DesktopSettings read(const Json& object, StoredDocument& document);

  bool operator==(const DesktopSettings&) const = default;
};

}  // namespace quor
