#pragma once

// The caption lines and the user's subtitle look that the subtitle view draws, and the rules
// that decide which lines are worth drawing.

#include "core/session/transcript_types.h"

#include <nlohmann/json.hpp>

#include <QList>
#include <QString>
#include <QVariant>

#include <expected>
#include <optional>
#include <string>

namespace quor::design {

using quor::CaptionText;
using quor::LanguageCode;

struct SubtitleLine {
  QString id;
  CaptionText original;
  CaptionText translation;
  bool isLive = false;
  bool operator==(const SubtitleLine&) const = default;
};

enum class SubtitleFontSize { small, medium, large };
QString toString(SubtitleFontSize size);
std::optional<SubtitleFontSize> subtitleFontSizeFromString(QStringView raw);
double points(SubtitleFontSize size);

enum class SubtitleAlignment { center, leading };

struct SubtitleStyle {
  SubtitleFontSize fontSize = SubtitleFontSize::small;
  bool showOriginal = false;
  double backgroundOpacity = 0.7;
  bool operator==(const SubtitleStyle&) const = default;
};

// Written with the keys in the order fontSize, showOriginal, backgroundOpacity.
nlohmann::ordered_json toJson(const SubtitleStyle& style);
// All three keys are required with their exact types; unknown keys are ignored.
std::expected<SubtitleStyle, std::string> subtitleStyleFromJson(const nlohmann::json& json);
std::expected<SubtitleStyle, std::string> subtitleStyleFromJson(const nlohmann::ordered_json& json);

namespace SubtitleRules {
// True when no scalar of the text is visible (the empty string is blank).
bool isBlank(QStringView text);
// The lines to draw, oldest first; a limit keeps the newest ones. A negative limit is taken as
// no lines rather than trusted.
QList<SubtitleLine> visibleLines(const QList<SubtitleLine>& lines, bool showOriginal,
                                 std::optional<int> limit);
// Whether a language code names a language written right to left.
bool isRightToLeft(const std::optional<LanguageCode>& language);

// The QML form of a line: {id, original: {text, language}, translation: {...}, isLive}; a
// missing or empty language is none.
QVariantMap toVariant(const SubtitleLine& line);
SubtitleLine lineFromVariant(const QVariant& value);
}  // namespace SubtitleRules

}  // namespace quor::design
