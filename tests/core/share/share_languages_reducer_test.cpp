/*
 * Drives the share-languages reducer step by step: an event goes in, the state changes in place,
 * and the returned effects are compared in order. Time arrives inside the events, so no clock or
 * timer runs; the tests play the outside world by sending ticks and by answering requests with
 * their ids. Two strands meet here: status polling every 15 seconds, and a draft of languages that
 * is edited, applied and reconciled with the saved list. Fetches and applies count their ids
 * separately.
 */
#include "core/share/share_languages_reducer.h"

#include <gtest/gtest.h>

namespace quor {
namespace {

using namespace std::chrono_literals;
using E = ShareLanguagesEvent;
using Effects = QList<ShareLanguagesEffect>;

// make returns a wrapper that is dereferenced at once during static initialisation, so both texts
// have to be valid codes.
const SharingCode kCode = *SharingCode::make("K7M2QX");
const SharingCode kOther = *SharingCode::make("ZZZ222");

ShareLanguagesEffect fetch(std::int64_t id, const SharingCode& code = kCode) {
  return {ShareLanguagesEffect::FetchStatus{code, id}};
}
const ShareLanguagesEffect poll{ShareLanguagesEffect::SchedulePoll{15s}};
const ShareLanguagesEffect cancelPoll{ShareLanguagesEffect::CancelPoll{}};
ShareLanguagesEffect apply(QList<LanguageCode> languages, std::int64_t id) {
  return {ShareLanguagesEffect::Apply{kCode, std::move(languages), id}};
}
ShareLanguagesEffect logLine(const char* line) {
  return {ShareLanguagesEffect::Log{QString::fromUtf8(line)}};
}

// "en" is the default language and is passed apart from the list, yet it counts towards max. With
// max 2, one further language fits.
ShareStatus status(QList<QString> languages, std::map<QString, std::int64_t> counts = {},
                   int max = 5, bool enabled = true) {
  return *ShareStatus::make(enabled, QStringLiteral("en"), languages, counts, max);
}
ShareLanguagesSaved saved(QList<QString> languages) {
  return *ShareLanguagesSaved::make(QStringLiteral("en"), languages, 5);
}

struct Reducer {
  ShareLanguagesState state;
  Effects operator()(const ShareLanguagesEvent& event) {
    return ShareLanguagesReducer::reduce(state, event);
  }
  // Answers the fetch in flight.
  Effects load(const ShareStatus& s) {
    // Needs a fetch in flight, because the id is read through the optional without a check.
    return (*this)({E::StatusLoaded{*state.inFlightStatus, s}});
  }
};

// Following kCode since 0 s with the given status loaded.
Reducer loaded(const ShareStatus& s) {
  Reducer r;
  r({E::CodeChanged{kCode, 0s}});
  r.load(s);
  return r;
}

TEST(ShareLanguagesReducer, FetchesOnANewCodeAndPollsEveryFifteenSeconds) {
  Reducer r;
  EXPECT_EQ(r({E::CodeChanged{kCode, 0s}}), (Effects{fetch(1), poll}));
  // Announcing the same code again neither restarts the fetch nor arms a second timer.
  EXPECT_EQ(r({E::CodeChanged{kCode, 1s}}), Effects{});
  EXPECT_EQ(r({E::PollTimerFired{15s}}), (Effects{poll}));  // the fetch is still out
  EXPECT_EQ(r.load(status({"vi"})), Effects{});
  EXPECT_EQ(r({E::PollTimerFired{30s}}), (Effects{fetch(2), poll}));
  EXPECT_EQ(r({E::StatusCancelled{2}}), Effects{});
  // A cancelled fetch must free the slot, or later ticks would only re-arm the timer and never
  // fetch.
  EXPECT_FALSE(r.state.inFlightStatus);
  // Within 5 s of the last start: the sheet fetches nothing, the timer only re-arms.
  EXPECT_EQ(r({E::SheetOpened{34s}}), Effects{});
  EXPECT_EQ(r({E::PollTimerFired{34s}}), (Effects{poll}));
  // The last fetch started at 30 s, so 35 s is exactly 5 s later: the limit itself already allows
  // a new one.
  EXPECT_EQ(r({E::SheetOpened{35s}}), (Effects{fetch(3), poll}));
}

TEST(ShareLanguagesReducer, CodeChangesResetAndInactivityStopsPolling) {
  auto r = loaded(status({"vi"}));
  // Makes the draft non-empty, so that the reset by the code change below can be seen.
  r({E::Add{"de"}});
  EXPECT_EQ(r({E::ActivityChanged{false, 1s}}), (Effects{cancelPoll}));
  // While inactive, the new code is only stored; the fetch waits until activity returns.
  EXPECT_EQ(r({E::CodeChanged{kOther, 2s}}), Effects{});
  EXPECT_EQ(r.state.code, kOther);
  EXPECT_TRUE(r.state.draft.isEmpty());
  EXPECT_FALSE(r.state.status);
  EXPECT_EQ(r.state.statusRequestID, 1);
  // Ids go on counting across codes, so a late answer meant for the old code cannot match a newer
  // request.
  EXPECT_EQ(r({E::ActivityChanged{true, 3s}}), (Effects{fetch(2, kOther), poll}));
  EXPECT_EQ(r({E::CodeChanged{std::nullopt, 4s}}), (Effects{cancelPoll}));
  EXPECT_FALSE(r.state.isBlockVisible());
  EXPECT_EQ(r({E::CodeChanged{std::nullopt, 5s}}), Effects{});
}

TEST(ShareLanguagesReducer, AFeatureTurnedOffStopsPollingUntilTheSheetOpens) {
  Reducer r;
  r({E::CodeChanged{kCode, 0s}});
  EXPECT_EQ(r.load(status({}, {}, 5, false)), (Effects{cancelPoll}));
  EXPECT_FALSE(r.state.isBlockVisible());
  // The tick is dropped without re-arming, so a timer that fires late cannot revive the polling.
  EXPECT_EQ(r({E::PollTimerFired{20s}}), Effects{});
  EXPECT_EQ(r({E::SheetOpened{21s}}), (Effects{fetch(2), poll}));
}

TEST(ShareLanguagesReducer, DraftRulesAndLimits) {
  auto r = loaded(status({}, {}, 2));
  EXPECT_TRUE(r.state.isLoaded());
  EXPECT_TRUE(r.state.canAdd());
  // Neither an unsupported code nor the default language may enter the draft.
  for (const LanguageCode& refused : {LanguageCode::fromRaw("xx"), LanguageCode("en")}) {
    r({E::Add{refused}});
    EXPECT_TRUE(r.state.draft.isEmpty());
  }
  r({E::Add{"vi"}});
  r({E::Add{"de"}});  // beyond the maximum of 2 with the default
  EXPECT_EQ(r.state.draft, (QList<LanguageCode>{"vi"}));
  EXPECT_TRUE(r.state.isAtMax());
  EXPECT_FALSE(r.state.canAdd());
  // The picker hides the draft together with the default language, which is not part of the draft.
  EXPECT_EQ(r.state.pickerExcluded(), (QSet<LanguageCode>{"vi", "en"}));
  r({E::Remove{"en"}});
  r({E::Remove{"vi"}});
  EXPECT_TRUE(r.state.draft.isEmpty());
  // The draft is empty again, like the saved list, so there is nothing to apply.
  EXPECT_FALSE(r.state.canApply());
}

TEST(ShareLanguagesReducer, RowsShowCountsUnappliedAndStaleViewers) {
  // The status also reports 9 viewers for de, which is not a saved language. Its row below must
  // still say not applied instead of showing that number.
  auto r = loaded(status({"vi"}, {{"en", 2}, {"vi", 3}, {"de", 9}}));
  r({E::Add{"de"}});
  EXPECT_EQ(r.state.rows(),
            (QList<ShareLanguageRow>{{"en", true, ShareViewerCount::count(2)},
                                     {"vi", false, ShareViewerCount::count(3)},
                                     {"de", false, ShareViewerCount::notApplied()}}));
  // Three failures in a row make the counts stale. The ticks at 15, 30 and 45 s lie far enough
  // apart for each to start a fetch, which is what makes inFlightStatus readable in the loop.
  for (int i = 0; i < 3; ++i) {
    r({E::PollTimerFired{Duration(std::chrono::seconds(15 * (i + 1)))}});
    EXPECT_EQ(
        r({E::StatusFailed{*r.state.inFlightStatus, ShareLanguagesFailure::network("network")}}),
        (Effects{logLine("share_status failed network")}));
  }
  EXPECT_EQ(r.state.rows(),
            (QList<ShareLanguageRow>{{"en", true, ShareViewerCount::unknown()},
                                     {"vi", false, ShareViewerCount::unknown()},
                                     {"de", false, ShareViewerCount::notApplied()}}));
}

TEST(ShareLanguagesReducer, RemovingWatchedLanguagesAsksFirstUnlessCountsAreStale) {
  auto r = loaded(status({"vi", "ja"}, {{"vi", 3}}));
  r({E::Remove{"vi"}});
  r({E::Remove{"ja"}});
  EXPECT_EQ(r({E::ApplyTapped{}}), Effects{});
  // Both languages were removed, but only vi has viewers, so ja is not mentioned in the warning.
  EXPECT_EQ(r.state.removalWarning, (QList<RemovalWarning>{{"vi", 3}}));
  EXPECT_FALSE(r.state.canAdd());
  EXPECT_EQ(r({E::CancelRemoval{}}), Effects{});
  // Cancelling dismissed the warning but kept the draft, so tapping apply raises the warning again
  // and there is something to confirm.
  r({E::ApplyTapped{}});
  EXPECT_EQ(r({E::ConfirmRemoval{}}), (Effects{apply({}, 1)}));
  EXPECT_TRUE(r.state.isApplying);
  // A second confirmation while the first is being applied must not send another request.
  EXPECT_EQ(r({E::ConfirmRemoval{}}), Effects{});

  auto stale = loaded(status({"vi"}, {{"vi", 3}}));
  for (int i = 0; i < 3; ++i) {
    stale({E::PollTimerFired{Duration(std::chrono::seconds(15 * (i + 1)))}});
    stale({E::StatusFailed{*stale.state.inFlightStatus, ShareLanguagesFailure::network("n")}});
  }
  stale({E::Remove{"vi"}});
  // After three failed polls the count of 3 is no longer relied on, so the removal is sent without
  // asking.
  EXPECT_EQ(stale({E::ApplyTapped{}}), (Effects{apply({}, 1)}));
}

TEST(ShareLanguagesReducer, ApplyKeepsEditsMadeMeanwhile) {
  auto r = loaded(status({"vi"}));
  r({E::Add{"de"}});
  // The apply carries the whole draft, not just the added language.
  EXPECT_EQ(r({E::ApplyTapped{}}), (Effects{apply({"vi", "de"}, 1)}));
  EXPECT_FALSE(r.state.canApply());
  r({E::Add{"ja"}});
  EXPECT_TRUE(r.state.editedDuringApply);
  EXPECT_EQ(r({E::Applied{0, saved({"vi", "de"}), 20s}}), Effects{});  // stale id
  // Success triggers a fetch and a newly armed timer straight away instead of waiting for the next
  // tick.
  EXPECT_EQ(r({E::Applied{1, saved({"vi", "de"}), 20s}}),
            (Effects{logLine("share_languages apply ok"), fetch(2), poll}));
  EXPECT_EQ(r.state.saved, (QList<LanguageCode>{"vi", "de"}));
  // The answer covers only vi and de. Since ja was added meanwhile, the draft is kept rather than
  // replaced by the saved list.
  EXPECT_EQ(r.state.draft, (QList<LanguageCode>{"vi", "de", "ja"}));
  // A status while the draft differs replaces only what is saved.
  r.load(status({"vi"}));
  EXPECT_EQ(r.state.draft, (QList<LanguageCode>{"vi", "de", "ja"}));
  EXPECT_EQ(r.state.saved, (QList<LanguageCode>{"vi"}));
  r({E::SheetClosed{}});
  // Closing the sheet drops unapplied edits and returns to the latest saved list.
  EXPECT_EQ(r.state.draft, (QList<LanguageCode>{"vi"}));
}

TEST(ShareLanguagesReducer, ApplyFailures) {
  auto r = loaded(status({}));
  r({E::Add{"vi"}});
  r({E::ApplyTapped{}});
  EXPECT_EQ(r({E::ApplyFailed{1, ShareLanguagesFailure::tooMany()}}),
            (Effects{logLine("share_languages apply failed TOO_MANY_LANGUAGES")}));
  EXPECT_EQ(r.state.error, ShareLanguagesFailure::tooMany());
  // A refused apply keeps the draft, so the user can change it or try again.
  EXPECT_EQ(r.state.draft, (QList<LanguageCode>{"vi"}));
  r({E::ApplyTapped{}});
  // The old error goes away as soon as the next attempt starts, not when its answer arrives.
  EXPECT_FALSE(r.state.error);
  r({E::ApplyFailed{2, ShareLanguagesFailure::featureDisabled()}});
  EXPECT_TRUE(r.state.isFeatureHidden);
  EXPECT_FALSE(r.state.isBlockVisible());
  // Opening the sheet is the way back from a hidden feature: it starts a fetch, and an enabled
  // status makes the block visible again.
  r({E::SheetOpened{30s}});
  r.load(status({}));
  EXPECT_TRUE(r.state.isBlockVisible());
}

}  // namespace
}  // namespace quor
