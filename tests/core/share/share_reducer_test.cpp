/*
 * Exercises the share reducer, which turns session changes, taps and server answers into a phase
 * and an ordered list of effects. One kind of request does two jobs: without a code it creates a
 * share, and with the current code it repoints that share to another server session. Answers are
 * matched by request id, so the tests reply with the id of the send they mean, and outdated ids
 * must have no effect. A failed create ends in an error phase, while a failed repoint is mostly
 * retried and can leave the existing code in use.
 */
#include "core/share/share_reducer.h"

#include <gtest/gtest.h>

namespace quor {
namespace {

using namespace std::chrono_literals;
using Effects = QList<ShareEffect>;

const SharingCode kCode = *SharingCode::make("K7M2QX");
const SharingCode kOther = *SharingCode::make("ZZZ222");

ShareEffect logLine(const char* line) { return {ShareEffect::Log{QString::fromUtf8(line)}}; }
// An empty code describes a create and a filled one a repoint; the delay stays zero except for
// retries.
ShareEffect send(const char* session, std::optional<SharingCode> code, std::int64_t id,
                 Duration delay = 0s) {
  return {ShareEffect::Send{ShareCall{QString::fromUtf8(session), std::move(code)}, id, delay}};
}
const ShareEffect cancelRequest{ShareEffect::CancelRequest{}};
const ShareEffect closeSheet{ShareEffect::CloseSheet{}};

ShareEvent serverSession(std::optional<QString> id) {
  return {ShareEvent::ServerSessionChanged{std::move(id)}};
}
ShareEvent session(SessionState state) { return {ShareEvent::SessionStateChanged{state}}; }
ShareEvent ok(std::int64_t id, const char* code) {
  return {ShareEvent::Succeeded{id, QString::fromUtf8(code)}};
}
ShareEvent fail(std::int64_t id, ShareFailure failure) {
  return {ShareEvent::Failed{id, std::move(failure)}};
}
const ShareEvent open{ShareEvent::Open{}};
const ShareEvent retry{ShareEvent::RetryTapped{}};

struct Reducer {
  ShareState state;
  Effects operator()(const ShareEvent& event) { return ShareReducer::reduce(state, event); }
};

// A share created for session s1 and answered with kCode (request 1).
Reducer ready() {
  Reducer r;
  r(serverSession("s1"));
  r(open);
  r(ok(1, "K7M2QX"));
  return r;
}

TEST(ShareReducer, OpenWithoutServerSessionShowsNotReadyOnce) {
  Reducer r;
  EXPECT_EQ(r(open), (Effects{logLine("share_state error")}));
  EXPECT_EQ(r.state.phase, SharePhase::error(ShareErrorKind::notReady));
  // The phase is already this error, so neither opening nor retrying logs it again.
  EXPECT_EQ(r(open), Effects{});
  EXPECT_EQ(r(retry), Effects{});
  // No id was used, because without a server session nothing was sent.
  EXPECT_EQ(r.state.requestID, 0);
}

TEST(ShareReducer, CreatesAndIgnoresStaleOrRepeatedAsks) {
  Reducer r;
  r(serverSession("s1"));
  EXPECT_EQ(r(open), (Effects{logLine("share_state creating"), send("s1", std::nullopt, 1)}));
  EXPECT_EQ(r(open), Effects{});
  // Id 0 belongs to no request, so even a valid code in this answer is ignored.
  EXPECT_EQ(r(ok(0, "K7M2QX")), Effects{});
  EXPECT_EQ(r(ok(1, "K7M2QX")), (Effects{logLine("share_state ready")}));
  EXPECT_EQ(r.state.code(), kCode);
  EXPECT_FALSE(r.state.inFlight);
  EXPECT_EQ(r(open), Effects{});
  EXPECT_EQ(r(retry), Effects{});
  EXPECT_EQ(r(ok(1, "ZZZ222")), Effects{});  // nothing in flight any more
  EXPECT_EQ(r.state.code(), kCode);
}

TEST(ShareReducer, CreateFailures) {
  struct Case {
    ShareFailure failure;
    ShareErrorKind kind;
    const char* line;
  };
  // The kind shown to the user is coarser than the log: HTTP_403 is presented as a network error,
  // but its own text reaches the log line.
  const Case cases[] = {
      {ShareFailure::transient("network"), ShareErrorKind::network, "share_create network"},
      {ShareFailure::terminal("HTTP_403"), ShareErrorKind::network, "share_create HTTP_403"},
      {ShareFailure::rateLimited(), ShareErrorKind::rateLimited, "share_create RATE_LIMITED"},
  };
  for (const auto& c : cases) {
    Reducer r;
    r(serverSession("s1"));
    r(open);
    EXPECT_EQ(r(fail(1, c.failure)), (Effects{logLine(c.line), logLine("share_state error")}));
    EXPECT_EQ(r.state.phase, SharePhase::error(c.kind));
  }
  Reducer invalid;
  invalid(serverSession("s1"));
  invalid(open);
  // A lower-case code is refused rather than converted, so a successful answer can still end in
  // the error phase.
  EXPECT_EQ(invalid(ok(1, "k7m2qx")),
            (Effects{logLine("share_create INVALID_CODE"), logLine("share_state error")}));
  // Retry creates again.
  EXPECT_EQ(invalid(retry),
            (Effects{logLine("share_state creating"), send("s1", std::nullopt, 2)}));
}

TEST(ShareReducer, SessionNotFoundIsRetriedOnceForTheCurrentSession) {
  Reducer r;
  r(serverSession("s1"));
  r(open);
  r(serverSession("s2"));  // no repoint while creating
  EXPECT_EQ(r.state.requestID, 1);
  // The retry goes to s2, the session current at the time of the failure, not to s1 for which the
  // create was first sent. The phase stays creating, hence no state line in the effects.
  EXPECT_EQ(r(fail(1, ShareFailure::sessionNotFound())),
            (Effects{logLine("share_create SESSION_NOT_FOUND"),
                     send("s2", std::nullopt, 2, ShareReducer::notFoundRetryDelay)}));
  EXPECT_EQ(r.state.phase, SharePhase::creating());
  EXPECT_EQ(r(fail(2, ShareFailure::sessionNotFound())),
            (Effects{logLine("share_create SESSION_NOT_FOUND"), logLine("share_state error")}));
  // After the one retry the result is notReady, unlike the network error that other failures of a
  // create give.
  EXPECT_EQ(r.state.phase, SharePhase::error(ShareErrorKind::notReady));
}

TEST(ShareReducer, RotationDuringACreateMovesTheNewCode) {
  Reducer r;
  r(serverSession("s1"));
  r(open);
  r(serverSession("s2"));
  // The code was made for s1, but s2 has taken over meanwhile, so the answer leads directly to a
  // repoint with request 2.
  EXPECT_EQ(r(ok(1, "K7M2QX")), (Effects{logLine("share_state ready"), send("s2", kCode, 2)}));
}

TEST(ShareReducer, RepointRetriesAfterOneTwoAndFourSecondsThenKeepsTheCode) {
  auto r = ready();
  // Reporting the session that is already current must not cause a repoint.
  EXPECT_EQ(r(serverSession("s1")), Effects{});
  EXPECT_EQ(r(serverSession("s2")), (Effects{send("s2", kCode, 2)}));
  // Each retry takes a new id and doubles the delay: 1, 2 and 4 s after the first three failures.
  // The fourth failure gives up.
  EXPECT_EQ(r(fail(2, ShareFailure::transient("network"))),
            (Effects{logLine("share_repoint retry 1"), send("s2", kCode, 3, 1s)}));
  // Here sessionNotFound and rateLimited are retried like a transient failure, although a create
  // treats them differently.
  EXPECT_EQ(r(fail(3, ShareFailure::sessionNotFound())),
            (Effects{logLine("share_repoint retry 2"), send("s2", kCode, 4, 2s)}));
  EXPECT_EQ(r(fail(4, ShareFailure::rateLimited())),
            (Effects{logLine("share_repoint retry 3"), send("s2", kCode, 5, 4s)}));
  EXPECT_EQ(r(fail(5, ShareFailure::transient("HTTP_503"))),
            (Effects{logLine("share_repoint failed HTTP_503")}));
  // Giving up does not withdraw the share: the phase stays ready with the old code.
  EXPECT_EQ(r.state.phase, SharePhase::ready(kCode));
  EXPECT_FALSE(r.state.inFlight);
}

TEST(ShareReducer, ANewerRepointSupersedesTheOlder) {
  auto r = ready();
  r(serverSession("s2"));
  // No cancel effect is expected; the higher id alone makes the answer to request 2 outdated.
  EXPECT_EQ(r(serverSession("s3")), (Effects{send("s3", kCode, 3)}));
  EXPECT_EQ(r(ok(2, "ZZZ222")), Effects{});
  EXPECT_EQ(r(ok(3, "ZZZ222")), (Effects{logLine("share_repoint ok")}));
  // A repoint may be answered with another code, which then replaces the current one.
  EXPECT_EQ(r.state.code(), kOther);
}

TEST(ShareReducer, ABrokenRepointHoldsTheErrorForOneOpen) {
  // A terminal failure and an unusable code in a successful answer have the same outcome; only the
  // log line differs.
  for (const bool invalidAnswer : {false, true}) {
    auto r = ready();
    r(serverSession("s2"));
    const auto effects = invalidAnswer ? r(ok(2, "nope")) : r(fail(2, ShareFailure::terminal("X")));
    EXPECT_EQ(effects, (Effects{logLine(invalidAnswer ? "share_repoint failed INVALID_CODE"
                                                      : "share_repoint failed X"),
                                logLine("share_state error")}));
    EXPECT_TRUE(r.state.holdsStopError);
    // The first open only uses up the hold, so the error is still there to be seen. The second
    // open starts over without a code, as a new create for s2.
    EXPECT_EQ(r(open), Effects{});
    EXPECT_EQ(r.state.phase, SharePhase::error(ShareErrorKind::network));
    EXPECT_EQ(r(open), (Effects{logLine("share_state creating"), send("s2", std::nullopt, 3)}));
  }
}

TEST(ShareReducer, SessionEndsAndNewSessions) {
  for (const auto& end :
       {SessionState{SessionState::Stopping{}}, SessionState{SessionState::Ended{}},
        SessionState{SessionState::Failed{}}}) {
    auto r = ready();
    // The cancel is issued even though nothing is in flight after ready().
    EXPECT_EQ(r(session(end)), (Effects{logLine("share_state idle"), cancelRequest, closeSheet}));
    EXPECT_EQ(r.state.serverSession, std::nullopt);
    // The counter is not reset when the session ends, so ids from before cannot be used a second
    // time.
    EXPECT_EQ(r.state.requestID, 1);
  }
  // These states are passing phases of a running session, so the share and its code must survive
  // them.
  for (const auto& kept :
       {SessionState{SessionState::Paused{}}, SessionState{SessionState::Rotating{}},
        SessionState{SessionState::Reconnecting{}}, SessionState{SessionState::Live{}}}) {
    auto r = ready();
    EXPECT_EQ(r(session(kept)), Effects{});
    EXPECT_EQ(r.state.code(), kCode);
  }
  Reducer idle;
  EXPECT_EQ(idle(session({SessionState::Preparing{}})), Effects{});
  Reducer creating;
  creating(serverSession("s1"));
  creating(open);
  // Preparing also resets a share in progress, but unlike the end of a session it does not ask for
  // the sheet to be closed.
  EXPECT_EQ(creating(session({SessionState::Preparing{}})),
            (Effects{logLine("share_state idle"), cancelRequest}));
  // A cancelled request may still be answered; with nothing in flight the code is dropped.
  EXPECT_EQ(creating(ok(1, "K7M2QX")), Effects{});
  EXPECT_EQ(creating(serverSession(std::nullopt)), Effects{});
}

TEST(ShareReducer, ButtonLook) {
  const auto withSession = ready();
  Reducer noSession;
  struct Case {
    SessionState session;
    // Held by reference, so the reducers above have to outlive the table.
    const ShareState& state;
    ShareButtonLook look;
  };
  // The look depends on both inputs: Live without a server session gives false twice, and so does
  // a finished session that still has one in its share state. Rotating is the one row where the
  // two flags differ.
  const Case cases[] = {
      {{SessionState::Idle{}}, withSession.state, {false, false}},
      {{SessionState::Ended{}}, withSession.state, {false, false}},
      {{SessionState::Live{}}, withSession.state, {true, true}},
      {{SessionState::Live{}}, noSession.state, {false, false}},
      {{SessionState::Reconnecting{}}, withSession.state, {true, true}},
      {{SessionState::Rotating{}}, withSession.state, {false, true}},
      {{SessionState::Connecting{}}, noSession.state, {false, false}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ShareReducer::button(c.session, c.state), c.look)
        << c.session.logName().toStdString();
  }
}

}  // namespace
}  // namespace quor
