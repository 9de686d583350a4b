#pragma once

// Turns the live session's committed segments and its live line into what one caption panel
// shows in its reader's language, and into the rows of the classic layout. Pure and stateless;
// the meeting model memoises the results.
//
//   auto content = PanelProjector::project(segments, liveLine, "vi", startOf);

#include "meeting_types.h"

#include <QList>

#include <functional>
#include <optional>

namespace quor {

struct PanelProjector {
  PanelProjector() = delete;

  using StartOf = std::function<std::optional<QDateTime>(const QUuid&)>;

  // "00000000-0000-0000-0000-00000000000A": the live line keeps this id however it grows.
  static const QUuid& liveLineID();

  // The original when it is in `language` and not blank, else the translation on the same terms.
  // Languages compare as exact raw strings; captions come back untrimmed.
  static std::optional<CaptionText> caption(const TranscriptSegment& segment,
                                            const LanguageCode& language);
  static std::optional<CaptionText> caption(const LiveLine& line, const LanguageCode& language);

  static PanelContent project(const QList<TranscriptSegment>& segments,
                              const std::optional<LiveLine>& liveLine, const LanguageCode& language,
                              const StartOf& startOf);
  static QList<ClassicRow> rows(const QList<TranscriptSegment>& segments,
                                const std::optional<LiveLine>& liveLine, const StartOf& startOf);

  // Blank over the whitespace-and-newline set (category Z, U+0009..U+000D, U+0085).
  static bool isBlank(const QString& text);
};

}  // namespace quor
