/*
 * Builds two kinds of text from session segments. The export path nests: a clock stamp goes into a
 * block, and the blocks are joined into one string. The subtitle path is separate and hands the
 * newest segments, plus an optional live line, to the caption panel's line type. No function keeps
 * state, so each call recomputes its result from its arguments.
 */
#include "transcript_text.h"

#include <QStringList>
#include <QUuid>

#include <algorithm>

namespace quor {

QString formatClock(std::int64_t milliseconds) {
  // Division and remainder keep the sign in C++, so the clamp must come before them. Fractions of
  // a second are cut: 3,725,900 ms gives 01:02:05.
  const std::int64_t ms = std::max<std::int64_t>(0, milliseconds);
  const std::int64_t hours = ms / 3'600'000;
  const std::int64_t minutes = (ms / 1000 % 3600) / 60;
  const std::int64_t seconds = ms / 1000 % 60;
  return QString::asprintf("%02lld:%02lld:%02lld", static_cast<long long>(hours),
                           static_cast<long long>(minutes), static_cast<long long>(seconds));
}

QString transcriptBlock(const TranscriptSegment& segment) {
  QStringList lines;
  lines << QStringLiteral("[%1] Speaker %2")
               .arg(formatClock(segment.startMs), segment.speaker.value_or(QStringLiteral("-")));
  if (!segment.original.text.isEmpty()) lines << segment.original.text;
  if (segment.translation && !segment.translation->text.isEmpty()) {
    lines << segment.translation->text;
  }
  return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QString exportText(const QList<TranscriptSegment>& segments) {
  QStringList blocks;
  blocks.reserve(segments.size());
  for (const auto& segment : segments) blocks << transcriptBlock(segment);
  // Each block already ends with a line break, so this single one produces the empty line.
  return blocks.join(QLatin1Char('\n'));
}

QList<design::SubtitleLine> subtitleLines(const QList<TranscriptSegment>& segments,
                                          const std::optional<LiveLine>& liveLine) {
  QList<design::SubtitleLine> lines;
  // The size is signed: one segment gives -1, lifted to 0, while five start at index 3.
  for (qsizetype i = std::max<qsizetype>(0, segments.size() - 2); i < segments.size(); ++i) {
    const TranscriptSegment& s = segments[i];
    lines.append({s.id.toString(QUuid::WithoutBraces).toUpper(), s.original,
                  s.translation.value_or(CaptionText{}), false});
  }
  if (liveLine) {
    lines.append({QStringLiteral("live"), liveLine->original, liveLine->translation, true});
  }
  return lines;
}

}  // namespace quor
