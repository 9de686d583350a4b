/*
 * cap makes the captions that segment and liveLine take over, and a segment's id and times follow
 * from its number, so tests can predict them.
 */
#pragma once

// Small builders for the phone tests' segments and live lines.

#include "core/session/transcript_types.h"

#include <QString>
#include <QUuid>

#include <optional>

namespace quor::testing {

inline CaptionText cap(const QString& text, std::optional<QString> language) {
  CaptionText caption;
  caption.text = text;
  if (language) caption.language = LanguageCode::fromRaw(*language);
  return caption;
}

inline TranscriptSegment segment(int n, CaptionText original,
                                 std::optional<CaptionText> translation = std::nullopt) {
  // segment(3, ...) gets an id ending in 0103 and runs from 3000 to 3500 ms. Numbers must stay
  // within 0 to 99: a third digit would make the id unparsable and the QUuid null.
  TranscriptSegment s;
  s.id =
      QUuid(QStringLiteral("00000000-0000-0000-0000-0000000001%1").arg(n, 2, 10, QLatin1Char('0')));
  s.original = std::move(original);
  s.translation = std::move(translation);
  s.startMs = n * 1000;
  s.endMs = n * 1000 + 500;
  return s;
}

inline LiveLine liveLine(CaptionText original, CaptionText translation) {
  LiveLine line;
  line.original = std::move(original);
  line.translation = std::move(translation);
  return line;
}

}  // namespace quor::testing
