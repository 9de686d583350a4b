/*
 * Maps the outcome of a quick-entry request to a fixed word and builds the log line around it. The
 * overload that takes an outcome looks up its word and passes it on, so both give the same format.
 */
#include "quick_entry_outcome.h"

namespace quor {

QString QuickEntryOutcomes::logWord(QuickEntryOutcome outcome) {
  switch (outcome) {
    case QuickEntryOutcome::opened:
      return QStringLiteral("started");
    case QuickEntryOutcome::held:
      return QStringLiteral("held");
    case QuickEntryOutcome::dropped:
      return QStringLiteral("dropped");
    case QuickEntryOutcome::ignoredRunning:
      return QStringLiteral("ignored_running");
    case QuickEntryOutcome::stopSubtitles:
      return QStringLiteral("stopped");
    case QuickEntryOutcome::nothingToStop:
      return QStringLiteral("nothing");
  }
  // Reached just for a value outside the enumeration.
  return {};
}

QString QuickEntryOutcomes::logLine(QuickEntry entry, const QString& word) {
  return QStringLiteral("quick_entry ") + toString(entry) + QLatin1Char(' ') + word;
}

QString QuickEntryOutcomes::logLine(QuickEntry entry, QuickEntryOutcome outcome) {
  return logLine(entry, logWord(outcome));
}

}  // namespace quor
