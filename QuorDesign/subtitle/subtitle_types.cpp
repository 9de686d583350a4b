/*
 * Converts the subtitle style and caption lines to and from their JSON and QML forms, and picks
 * the lines worth drawing. Style JSON passes through one template that checks shape, types and
 * font size before it builds a SubtitleStyle, and a failed check comes back as an error text.
 * Lines from QML are read by lineFromVariant; visibleLines then drops those that isBlank finds
 * empty and cuts the rest to the limit.
 */
#include "QuorDesign/subtitle/subtitle_types.h"

#include <algorithm>

#include <unicode/uchar.h>

namespace quor::design {

QString toString(SubtitleFontSize size) {
  switch (size) {
    case SubtitleFontSize::small:
      return QStringLiteral("small");
    case SubtitleFontSize::medium:
      return QStringLiteral("medium");
    case SubtitleFontSize::large:
      return QStringLiteral("large");
  }
  return {};
}

std::optional<SubtitleFontSize> subtitleFontSizeFromString(QStringView raw) {
  // Compares with what toString writes, so both directions share one spelling and case matters:
  // "Small" gives nullopt. A new size must be added to this list to be readable.
  for (auto size : {SubtitleFontSize::small, SubtitleFontSize::medium, SubtitleFontSize::large}) {
    if (raw == toString(size)) return size;
  }
  return std::nullopt;
}

double points(SubtitleFontSize size) {
  switch (size) {
    case SubtitleFontSize::small:
      return 14;
    case SubtitleFontSize::medium:
      return 18;
    case SubtitleFontSize::large:
      return 22;
  }
  return 14;
}

nlohmann::ordered_json toJson(const SubtitleStyle& style) {
  nlohmann::ordered_json out;
  out["fontSize"] = toString(style.fontSize).toStdString();
  out["showOriginal"] = style.showOriginal;
  out["backgroundOpacity"] = style.backgroundOpacity;
  return out;
}

namespace {
template <typename Json>
std::expected<SubtitleStyle, std::string> readStyle(const Json& json) {
  if (!json.is_object()) return std::unexpected("SubtitleStyle is not an object");
  const auto fontSize = json.find("fontSize");
  const auto showOriginal = json.find("showOriginal");
  const auto opacity = json.find("backgroundOpacity");
  if (fontSize == json.end() || showOriginal == json.end() || opacity == json.end()) {
    return std::unexpected("SubtitleStyle misses a key");
  }
  // Must come before the get calls, which throw on a mismatched type. An integer opacity such as 1
  // passes is_number and is read as 1.0.
  if (!fontSize->is_string() || !showOriginal->is_boolean() || !opacity->is_number()) {
    return std::unexpected("SubtitleStyle has a value of the wrong type");
  }
  const auto size =
      subtitleFontSizeFromString(QString::fromStdString(fontSize->template get<std::string>()));
  if (!size) return std::unexpected("SubtitleStyle has an unknown font size");
  return SubtitleStyle{*size, showOriginal->template get<bool>(), opacity->template get<double>()};
}
}  // namespace

std::expected<SubtitleStyle, std::string> subtitleStyleFromJson(const nlohmann::json& json) {
  return readStyle(json);
}

std::expected<SubtitleStyle, std::string> subtitleStyleFromJson(
    const nlohmann::ordered_json& json) {
  return readStyle(json);
}

namespace SubtitleRules {

namespace {
bool isInvisible(char32_t c) {
  switch (u_charType(UChar32(c))) {
    case U_SPACE_SEPARATOR:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
      return true;
    default:
      break;
  }
  // Catches characters that their category alone would count as visible, such as U+3164, which is
  // a letter by category but default ignorable.
  return u_hasBinaryProperty(UChar32(c), UCHAR_WHITE_SPACE) ||
         u_hasBinaryProperty(UChar32(c), UCHAR_DEFAULT_IGNORABLE_CODE_POINT) ||
         u_hasBinaryProperty(UChar32(c), UCHAR_VARIATION_SELECTOR) || c == 0x2800;
}
}  // namespace

bool isBlank(QStringView text) {
  // Works on whole code points, so a character stored as a surrogate pair is classified once and
  // not as two halves.
  for (char32_t c : text.toUcs4()) {
    if (!isInvisible(c)) return false;
  }
  return true;
}

QList<SubtitleLine> visibleLines(const QList<SubtitleLine>& lines, bool showOriginal,
                                 std::optional<int> limit) {
  QList<SubtitleLine> kept;
  for (const auto& line : lines) {
    if (!isBlank(line.translation.text) || (showOriginal && !isBlank(line.original.text))) {
      kept.append(line);
    }
  }
  if (limit) {
    // Blank lines are already gone here and use up none of the limit. With 5 kept lines, a limit
    // of 2 gives mid(3), the last two; a limit of 9 is clamped to 5 and one of -1 to 0.
    const qsizetype keep = std::clamp<qsizetype>(*limit, 0, kept.size());
    kept = kept.mid(kept.size() - keep);
  }
  return kept;
}

bool isRightToLeft(const std::optional<LanguageCode>& language) {
  return language && !language->rawValue.isEmpty() && language->isRightToLeft();
}

namespace {
QVariantMap captionToVariant(const CaptionText& caption) {
  // A caption without a language carries an invalid QVariant, which captionFromVariant reads as an
  // empty string and so turns back into none.
  return {{"text", caption.text},
          {"language", caption.language ? QVariant(caption.language->rawValue) : QVariant()}};
}

CaptionText captionFromVariant(const QVariant& value) {
  const QVariantMap map = value.toMap();
  CaptionText caption{map.value("text").toString(), std::nullopt};
  const QString language = map.value("language").toString();
  // Codes arrive as the service or the settings wrote them; keep them exactly.
  if (!language.isEmpty()) caption.language = LanguageCode::fromRaw(language);
  return caption;
}
}  // namespace

QVariantMap toVariant(const SubtitleLine& line) {
  return {{"id", line.id},
          {"original", captionToVariant(line.original)},
          {"translation", captionToVariant(line.translation)},
          {"isLive", line.isLive}};
}

SubtitleLine lineFromVariant(const QVariant& value) {
  // A value that is not a map gives an empty one, so the line ends up with an empty id and blank
  // captions, and visibleLines drops it.
  const QVariantMap map = value.toMap();
  return {map.value("id").toString(), captionFromVariant(map.value("original")),
          captionFromVariant(map.value("translation")), map.value("isLive").toBool()};
}

}  // namespace SubtitleRules
}  // namespace quor::design
