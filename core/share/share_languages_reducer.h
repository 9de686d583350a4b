#pragma once

// The viewer languages of the current sharing code as a pure state machine: when to fetch the
// share's status (every 15 s while the block is active, never twice within 5 s), the user's draft
// against the languages the backend saved, the apply, the warning before removing languages that
// people watch, and failures. Time comes in only through the events' `at`.

#include "core/async/clock.h"
#include "core/share/share_values.h"

#include <QList>
#include <QSet>
#include <QString>

#include <chrono>
#include <cstdint>
#include <optional>
#include <variant>

namespace quor {

struct ShareLanguagesState {
  std::optional<SharingCode> code;
  std::optional<ShareStatus> status;
  QList<LanguageCode> saved;
  QList<LanguageCode> draft;
  bool isApplying = false;
  std::optional<ShareLanguagesFailure> error;
  std::optional<QList<RemovalWarning>> removalWarning;
  int failedPolls = 0;
  bool isFeatureHidden = false;
  std::int64_t statusRequestID = 0;
  std::int64_t applyRequestID = 0;
  std::optional<std::int64_t> inFlightStatus;
  std::optional<std::int64_t> inFlightApply;
  std::optional<Duration> lastPollStart;
  bool isActive = true;
  bool editedDuringApply = false;
  bool stoppedForFlagOff = false;

  // The draft without the loaded default language.
  QList<LanguageCode> extraLanguages() const;
  bool isBlockVisible() const;
  bool isLoaded() const;
  std::optional<LanguageCode> defaultLanguage() const;
  // 5 until a status is loaded; counts the default language.
  int maxLanguages() const;
  bool isAtMax() const;
  bool canAdd() const;
  bool canApply() const;
  QSet<LanguageCode> pickerExcluded() const;
  // Viewer counts are stale after three failed polls in a row.
  bool countsAreStale() const { return failedPolls > 2; }
  QList<ShareLanguageRow> rows() const;

  bool operator==(const ShareLanguagesState&) const = default;
};

struct ShareLanguagesEvent {
  struct CodeChanged {
    std::optional<SharingCode> code;
    Duration at{};
  };
  struct SheetOpened {
    Duration at{};
  };
  struct ActivityChanged {
    bool active = true;
    Duration at{};
  };
  struct PollTimerFired {
    Duration at{};
  };
  struct StatusLoaded {
    std::int64_t requestID = 0;
    ShareStatus status;
  };
  struct StatusFailed {
    std::int64_t requestID = 0;
    ShareLanguagesFailure failure;
  };
  struct StatusCancelled {
    std::int64_t requestID = 0;
  };
  struct Add {
    LanguageCode language;
  };
  struct Remove {
    LanguageCode language;
  };
  struct Applied {
    std::int64_t requestID = 0;
    ShareLanguagesSaved saved;
    Duration at{};
  };
  struct ApplyFailed {
    std::int64_t requestID = 0;
    ShareLanguagesFailure failure;
  };
  struct SheetClosed {};
  struct ApplyTapped {};
  struct ConfirmRemoval {};
  struct CancelRemoval {};
  std::variant<CodeChanged, SheetOpened, ActivityChanged, PollTimerFired, StatusLoaded,
               StatusFailed, StatusCancelled, Add, Remove, Applied, ApplyFailed, SheetClosed,
               ApplyTapped, ConfirmRemoval, CancelRemoval>
      value;
};

struct ShareLanguagesEffect {
  struct FetchStatus {
    SharingCode code;
    std::int64_t requestID = 0;
    bool operator==(const FetchStatus&) const = default;
  };
  struct SchedulePoll {
    Duration after{};
    bool operator==(const SchedulePoll&) const = default;
  };
  struct Apply {
    SharingCode code;
    QList<LanguageCode> languages;
    std::int64_t requestID = 0;
    bool operator==(const Apply&) const = default;
  };
  struct Log {
    QString line;
    bool operator==(const Log&) const = default;
  };
  struct CancelPoll {
    bool operator==(const CancelPoll&) const = default;
  };
  std::variant<SchedulePoll, FetchStatus, Apply, Log, CancelPoll> value;
  bool operator==(const ShareLanguagesEffect&) const = default;
};

namespace ShareLanguagesReducer {

inline constexpr Duration pollInterval = std::chrono::seconds(15);
inline constexpr Duration pollDebounce = std::chrono::seconds(5);

QList<ShareLanguagesEffect> reduce(ShareLanguagesState& state, const ShareLanguagesEvent& event);

}  // namespace ShareLanguagesReducer
}  // namespace quor
