#pragma once

// The texts views derive from a session: caption lines for the subtitle panel, and the plain
// transcript with clock stamps.

#include "QuorDesign/subtitle/subtitle_types.h"
#include "core/session/transcript_types.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace quor {

// "hh:mm:ss" of a millisecond count; negative counts read as 0, hours are not wrapped.
QString formatClock(std::int64_t milliseconds);

// "[hh:mm:ss] Speaker <speaker or ->", then the original and the translation when not empty,
// each on its own line, ending with a line break.
QString transcriptBlock(const TranscriptSegment& segment);

// The blocks of all segments separated by one empty line; empty for no segments.
QString exportText(const QList<TranscriptSegment>& segments);

// The last two segments, oldest first, then the live line (id "live") when there is one. A
// segment without translation gets an empty one.
QList<design::SubtitleLine> subtitleLines(const QList<TranscriptSegment>& segments,
                                          const std::optional<LiveLine>& liveLine);

}  // namespace quor
