#pragma once

// What applying a quick-entry request did, and its one log line ("quick_entry subtitles_on held").

#include "core/quickentry/quick_entry.h"

#include <QString>

namespace quor {

enum class QuickEntryOutcome {
  opened,
  held,
  dropped,
  ignoredRunning,
  stopSubtitles,
  nothingToStop
};

namespace QuickEntryOutcomes {
QString logWord(QuickEntryOutcome outcome);
QString logLine(QuickEntry entry, QuickEntryOutcome outcome);
// The same line with a word of its own ("dropped" for a request the model let go).
QString logLine(QuickEntry entry, const QString& word);
}  // namespace QuickEntryOutcomes

}  // namespace quor
