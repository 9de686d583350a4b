/*
 * Filters committed segments and the live line into display entries. caption and project go
 * through pick, which settles on one text in the reader's language, while rows keeps both texts of
 * an entry whatever their language. In both routes the live line comes last, has no start time and
 * carries the fixed id.
 */
#include "panel_projector.h"

#include "core/text/text.h"

namespace quor {

const PanelContent& PanelContent::empty() {
  static const PanelContent value{};
  return value;
}

const QUuid& PanelProjector::liveLineID() {
  static const QUuid id(QStringLiteral("00000000-0000-0000-0000-00000000000A"));
  return id;
}

bool PanelProjector::isBlank(const QString& text) { return text::trimmedContext(text).isEmpty(); }

namespace {

// A caption without a language does not qualify, since it cannot be matched to a reader.
bool qualifies(const CaptionText& candidate, const LanguageCode& language) {
  return candidate.language && candidate.language->rawValue == language.rawValue &&
         !PanelProjector::isBlank(candidate.text);
}

std::optional<CaptionText> pick(const CaptionText& original,
                                const std::optional<CaptionText>& translation,
                                const LanguageCode& language) {
  if (qualifies(original, language)) return original;
  if (translation && qualifies(*translation, language)) return translation;
  return std::nullopt;
}

std::optional<CaptionText> nonBlank(const std::optional<CaptionText>& caption) {
  if (caption && !PanelProjector::isBlank(caption->text)) return caption;
  return std::nullopt;
}

}  // namespace

std::optional<CaptionText> PanelProjector::caption(const TranscriptSegment& segment,
                                                   const LanguageCode& language) {
  return pick(segment.original, segment.translation, language);
}

std::optional<CaptionText> PanelProjector::caption(const LiveLine& line,
                                                   const LanguageCode& language) {
  return pick(line.original, line.translation, language);
}

// With a live line that has text for this reader, every matching segment goes to the history;
// without one, the last match becomes latest. Three segments of which two match give a history of
// two in the first case and of one in the second.
PanelContent PanelProjector::project(const QList<TranscriptSegment>& segments,
                                     const std::optional<LiveLine>& liveLine,
                                     const LanguageCode& language, const StartOf& startOf) {
  QList<MeetingLine> lines;
  lines.reserve(segments.size());
  for (const TranscriptSegment& segment : segments) {
    if (auto found = caption(segment, language)) {
      lines.append(MeetingLine{segment.id, *found, startOf ? startOf(segment.id) : std::nullopt});
    }
  }
  if (liveLine) {
    if (auto live = caption(*liveLine, language)) {
      PanelContent content;
      std::optional<CaptionText> lastFinal;
      // Copied before lines is moved into the history below.
      if (!lines.isEmpty()) lastFinal = lines.last().caption;
      content.history = std::move(lines);
      content.latest = MeetingLine{liveLineID(), *live, std::nullopt};
      content.latestIsLive = true;
      content.lastFinal = std::move(lastFinal);
      return content;
    }
  }
  // Reached also when a live line exists but has nothing for this reader, so the panel keeps
  // showing its last committed line.
  if (lines.isEmpty()) return PanelContent::empty();
  PanelContent content;
  content.latest = lines.takeLast();
  content.lastFinal = content.latest->caption;
  content.history = std::move(lines);
  return content;
}

// A segment with both texts blank gets no row; one with a single blank text keeps its row with
// that text left out.
QList<ClassicRow> PanelProjector::rows(const QList<TranscriptSegment>& segments,
                                       const std::optional<LiveLine>& liveLine,
                                       const StartOf& startOf) {
  QList<ClassicRow> rows;
  rows.reserve(segments.size() + 1);
  for (const TranscriptSegment& segment : segments) {
    auto original = nonBlank(segment.original);
    auto translation = nonBlank(segment.translation);
    if (!original && !translation) continue;
    rows.append(ClassicRow{segment.id, std::move(original), std::move(translation),
                           startOf ? startOf(segment.id) : std::nullopt, false});
  }
  if (liveLine) {
    auto original = nonBlank(liveLine->original);
    auto translation = nonBlank(liveLine->translation);
    if (original || translation) {
      rows.append(ClassicRow{liveLineID(), std::move(original), std::move(translation),
                             std::nullopt, true});
    }
  }
  return rows;
}

}  // namespace quor
