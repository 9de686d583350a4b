// The chat model end to end over a fake reply stream, a scripted backend and a real store: one
// whole turn, its endings (done, error, silence, stop), retry, and the account changing under
// a turn.

#include "tests/features/assistant/assistant_chat_model_fixture.h"

#include <gmock/gmock.h>

#include <QHash>

#include <string_view>
#include <vector>

namespace quor::test {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;

using ChatModel = ChatFixture;

// Follows one turn through its states: posted and streaming but kept in memory, then complete and
// stored, then used as history by the next question.
TEST_F(ChatModel, AQuestionStreamsItsAnswerAndIsStoredWhenDone) {
  auto& chat = started();
  lines = {{QStringLiteral("A1"), QStringLiteral("[t] Original: hello")}};
  // The three uses of this text treat its spaces differently. The post loses only the outer ones
  // and keeps the line break, while the title also folds the inner runs into "What did she say?".
  ask(QStringLiteral("  What did   she\nsay?  "));

  ASSERT_EQ(backend.posts().size(), 1);
  const auto post = backend.posts().first();
  EXPECT_EQ(post["model"], kModel.toStdString());
  EXPECT_EQ(post["user_message"], "What did   she\nsay?");
  EXPECT_FALSE(post.contains("image_ids"));
  EXPECT_EQ(stream->subscribed, QStringList{kUid});

  ASSERT_EQ(chat.current().messages.size(), 2);
  const StoredMessage& question = chat.current().messages.first();
  EXPECT_EQ(question.role, Role::user);
  EXPECT_EQ(question.status, StoredMessageStatus::complete);
  EXPECT_EQ(answer().status, StoredMessageStatus::incomplete);
  EXPECT_EQ(answer().model, kModel);
  EXPECT_EQ(requestId(), QString::fromStdString(post["request_id"]));
  EXPECT_EQ(question.createdAt, answer().createdAt);
  EXPECT_EQ(chat.current().title, QStringLiteral("What did she say?"));
  EXPECT_TRUE(chat.draft().isEmpty());
  EXPECT_EQ(chat.streamingConversationID(), chat.current().id);
  EXPECT_FALSE(chat.canSend());
  EXPECT_EQ(logs.last(), QStringLiteral("assistant_send images=0 history_images=0"));
  // Not stored before its end, but listed as soon as it has a message.
  EXPECT_TRUE(stored().isEmpty());
  // The streaming chat is added to the listed conversations from memory, since the store knows
  // nothing of it yet.
  ASSERT_EQ(chat.listedConversations().size(), 1);

  delta(QStringLiteral("She said"));
  delta(QStringLiteral("She"));  // late and shorter: the answer never shrinks
  // An ending that names another request is ignored, so the chat goes on streaming.
  push({AssistantStreamEvent::Done{QStringLiteral("another-request")}});
  EXPECT_EQ(answer().text, QStringLiteral("She said"));
  EXPECT_TRUE(chat.streamingConversationID().has_value());

  // Each piece carries the whole answer so far and replaces the text instead of being appended:
  // after "She said" the result is "She said hello.", not both strings in a row.
  delta(QStringLiteral("She said hello."));
  done();
  EXPECT_FALSE(chat.streamingConversationID().has_value());
  EXPECT_EQ(answer().text, QStringLiteral("She said hello."));
  EXPECT_EQ(answer().status, StoredMessageStatus::complete);
  EXPECT_FALSE(chat.lastFailure().has_value());
  EXPECT_TRUE(chat.canSend());
  EXPECT_EQ(logs.last(), QStringLiteral("assistant_done"));

  const auto saved = wait(store->load(chat.current().id));
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(*saved, chat.current());
  ASSERT_EQ(chat.conversations().size(), 1);
  EXPECT_EQ(chat.conversations().first().messageCount, 2);
  // Once stored, the chat must not be listed a second time from memory, so both lists are now the
  // same.
  EXPECT_EQ(chat.listedConversations(), chat.conversations());

  // The next question of the same conversation keeps its title and sends the first as history.
  ask(QStringLiteral("And then?"));
  ASSERT_EQ(backend.posts().size(), 2);
  EXPECT_EQ(backend.posts().last()["history"].size(), 2u);
  EXPECT_EQ(chat.current().title, QStringLiteral("What did she say?"));
}

// Each ending starts from the same state, a running answer that already has the text "Part". They
// differ in the status, the failure shown and the log line, and all of them save the conversation.
TEST_F(ChatModel, EveryEndingGivesItsStatusFailureAndLogLine) {
  struct Case {
    const char* name;
    std::function<void(ChatFixture&)> end;
    StoredMessageStatus status;
    std::optional<AssistantChatFailure> failure;
    QString line;
  };
  const QList<Case> cases{
      {"done", [](ChatModel& t) { t.done(); }, StoredMessageStatus::complete, std::nullopt,
       QStringLiteral("assistant_done")},
      {"error",
       [](ChatModel& t) {
         t.push({AssistantStreamEvent::Error{t.requestId(), QStringLiteral("boom")}});
       },
       StoredMessageStatus::incomplete, AssistantChatFailure::streamError(),
       QStringLiteral("assistant_error streamError")},
      {"silence", [](ChatModel& t) { t.clock.advance(120s); }, StoredMessageStatus::failed,
       AssistantChatFailure::streamTimeout(), QStringLiteral("assistant_timeout")},
      {"stop", [](ChatModel& t) { wait(t.chat->stop()); }, StoredMessageStatus::stopped,
       std::nullopt, QStringLiteral("assistant_stop")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Stream and log are renewed before the chat is started, so that nothing from the previous
    // ending can satisfy this round's checks.
    stream = std::make_shared<FakeStream>();
    logs.clear();
    auto& chat = started();
    ask(QStringLiteral("Question"));
    delta(QStringLiteral("Part"));
    c.end(*this);
    // The endings differ in whether they wait for the save, so all of them are given time for it
    // before the store is read.
    settle();
    EXPECT_FALSE(chat.streamingConversationID().has_value());
    EXPECT_EQ(answer().status, c.status);
    EXPECT_EQ(answer().text, QStringLiteral("Part"));  // what arrived stays
    EXPECT_EQ(chat.lastFailure(), c.failure);
    EXPECT_TRUE(logs.contains(c.line));
    // Failed, stopped and incomplete answers reach the store too, with the status they ended in.
    const auto saved = wait(store->load(chat.current().id));
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->messages.last().status, c.status);
    EXPECT_EQ(clock.sleeperCount(), 0u);
  }
}

// The limit is on silence, not on the whole answer. The three waits add up to 357 seconds without
// a timeout, because each piece starts the count anew.
TEST_F(ChatModel, EachAnswerPieceGivesTheReplyAnother120Seconds) {
  auto& chat = started();
  ask(QStringLiteral("Question"));
  clock.advance(119s);
  delta(QStringLiteral("a"));
  clock.advance(119s);
  delta(QStringLiteral("a"));  // not longer, yet alive
  clock.advance(119s);
  EXPECT_TRUE(chat.streamingConversationID().has_value());
  // Exactly 120 seconds after the last piece, which is where the reply is given up.
  clock.advance(1s);
  settle();
  EXPECT_EQ(answer().status, StoredMessageStatus::failed);
  EXPECT_EQ(chat.lastFailure(), AssistantChatFailure::streamTimeout());
}

TEST_F(ChatModel, RetrySendsTheLastQuestionAgainAndPutsItBackWhenThatFails) {
  auto& chat = started();
  ask(QStringLiteral("Question"));
  delta(QStringLiteral("Part"));
  clock.advance(120s);
  settle();
  // A copy of the complete messages, ids and statuses included, so the comparison after the failed
  // retry covers everything and not just the texts.
  const QList<StoredMessage> failedTurn = chat.current().messages;

  // The channel cannot be had: the conversation is as it was before the retry.
  stream->subscribeFailure = AssistantStreamFailure::channelUnavailable;
  wait(chat.retry());
  EXPECT_EQ(chat.current().messages, failedTurn);
  EXPECT_EQ(chat.lastFailure(), AssistantChatFailure::channelUnavailable());
  EXPECT_EQ(logs.last(), QStringLiteral("assistant_error channelUnavailable"));
  // Unlike a new question, a failed retry does not go to the draft: its turn is put back in the
  // chat, and the text would otherwise be there twice.
  EXPECT_TRUE(chat.draft().isEmpty());
  EXPECT_TRUE(chat.canSend());

  stream->subscribeFailure.reset();
  wait(chat.retry());
  ASSERT_EQ(backend.posts().size(), 2);
  EXPECT_EQ(backend.posts().last()["user_message"], "Question");
  // With a request id of its own, the retry cannot be touched by late events of the request that
  // timed out.
  EXPECT_NE(backend.posts().last()["request_id"], backend.posts().first()["request_id"]);
  // The retried turn replaces the failed one. Appending it would give four messages.
  ASSERT_EQ(chat.current().messages.size(), 2);
  EXPECT_NE(chat.current().messages.first().id, failedTurn.first().id);
  EXPECT_FALSE(chat.lastFailure().has_value());
  done();

  // A complete (or stopped) answer is not retried.
  wait(chat.retry());
  EXPECT_EQ(backend.posts().size(), 2);
}

// Two things end at different times here: the answer when the user stops it, the send when its
// response arrives. A new question is possible only after both.
TEST_F(ChatModel, StoppingWhileTheRequestIsOnItsWayIgnoresItsLaterAcceptance) {
  auto& chat = started();
  backend.next([](const nlohmann::json& body) {
    auto answer = FakeBackend::accepted(body);
    answer.hold = true;
    return answer;
  });
  chat.setDraft(QStringLiteral("Question"));
  auto sending = chat.send(std::nullopt);
  ASSERT_TRUE(testing::pumpUntil([&] { return !backend.state->held.isEmpty(); }));
  // Finishes although the response is still held, so stopping does not depend on the backend.
  wait(chat.stop());
  EXPECT_EQ(answer().status, StoredMessageStatus::stopped);
  EXPECT_FALSE(chat.canSend());  // the question is still in flight

  backend.release();
  wait(std::move(sending));
  // The send's own end is what frees the chat again. The acceptance it received changes nothing
  // about the stopped answer.
  EXPECT_TRUE(chat.canSend());
  EXPECT_EQ(clock.sleeperCount(), 0u);  // no watchdog for an ended turn
  EXPECT_EQ(answer().status, StoredMessageStatus::stopped);
  EXPECT_FALSE(chat.lastFailure().has_value());
  EXPECT_EQ(stored().size(), 1);
}

// The response of the first account's post arrives while the second account is open. It must leave
// no message, failure, timeout or stored file there.
TEST_F(ChatModel, ASignInChangeUnderARunningSendDropsItsLateResults) {
  auto& chat = started();
  backend.next([](const nlohmann::json& body) {
    auto answer = FakeBackend::accepted(body);
    answer.hold = true;
    return answer;
  });
  chat.setDraft(QStringLiteral("Question"));
  auto sending = chat.send(std::nullopt);
  ASSERT_TRUE(testing::pumpUntil([&] { return !backend.state->held.isEmpty(); }));
  // Typed while the question is on its way. The text belongs to the first account, so the change
  // has to clear it together with the messages.
  chat.setDraft(QStringLiteral("typing on"));

  // The user is replaced before the announcement, so whoever asks for the user while handling it
  // already gets the second one.
  auth->user = passwordUser(true, QStringLiteral("uid-2"));
  auth->announce(auth->user);
  // The stream's disconnect shows that the model has begun to let go of the first account. Only
  // then is it worth checking what is left.
  ASSERT_TRUE(testing::pumpUntil([&] { return stream->disconnects == 1; }));
  settle();
  EXPECT_FALSE(chat.streamingConversationID().has_value());
  EXPECT_TRUE(chat.current().messages.isEmpty());
  EXPECT_TRUE(chat.draft().isEmpty());
  EXPECT_TRUE(chat.conversations().isEmpty());

  backend.release();
  wait(std::move(sending));
  EXPECT_EQ(clock.sleeperCount(), 0u);
  EXPECT_TRUE(chat.current().messages.isEmpty());
  EXPECT_FALSE(chat.lastFailure().has_value());
  EXPECT_TRUE(stored().isEmpty());  // the second account's folder
  EXPECT_TRUE(chat.canSend());
}

TEST_F(ChatModel, AccountsOpenTheirNewestConversationAndSigningOutLeavesAnEmptyChat) {
  auto& chat = started();
  ask(QStringLiteral("First"));
  done();
  // Moves the wall time so that the two conversations have different times and "newest" has one
  // clear answer.
  wallNow += 1min;
  chat.newConversation();
  ask(QStringLiteral("Second"));
  done();
  const QString newest = chat.current().id;
  wallNow += 1min;
  // This third chat is later than the other two but has no message. It is therefore not listed,
  // and signing in again opens the second one instead.
  chat.newConversation();
  EXPECT_EQ(chat.listedConversations().size(), 2);  // an empty chat is not listed

  auth->user.reset();
  auth->announce(std::nullopt);
  ASSERT_TRUE(testing::pumpUntil([&] { return chat.conversations().isEmpty(); }));
  EXPECT_TRUE(chat.current().messages.isEmpty());
  EXPECT_FALSE(chat.canSend());

  auth->user = passwordUser(true, kUid);
  auth->announce(auth->user);
  ASSERT_TRUE(testing::pumpUntil([&] { return chat.current().id == newest; }));
  ASSERT_EQ(chat.conversations().size(), 2);
  EXPECT_EQ(chat.conversations().first().title, QStringLiteral("Second"));

  // Deleting the open conversation leaves an empty chat and the other one listed.
  wait(chat.deleteConversation(newest));
  EXPECT_TRUE(chat.current().messages.isEmpty());
  ASSERT_EQ(chat.conversations().size(), 1);
  EXPECT_EQ(chat.conversations().first().title, QStringLiteral("First"));
}

// A chat still loading when the user chooses something else (another chat, a new one, deleting
// every chat) does not come back when it arrives.
TEST_F(ChatModel, AnOpenOvertakenByTheUsersNextChoiceIsDropped) {
  auto& chat = started();
  // The letter is the key, the text of the chat's only question and the name used in the cases, so
  // what was opened can be recognised by its content.
  QHash<QChar, QString> ids;
  for (const QChar name : {u'A', u'B', u'C'}) {
    ask(QString(name));
    done();
    ids[name] = chat.current().id;
    // Without a new chat here the next letter would be asked in the same conversation, and all
    // three would share one id.
    chat.newConversation();
  }

  // The user makes every choice of `choices` before any load has ended ('+' is a new chat);
  // the last one stays open, whichever chat was open before.
  struct Case {
    QChar before;
    const char* choices;
    QChar wins;
  };
  const QList<Case> cases{
      {u'+', "A", u'A'},    // nothing overtakes a lone open
      {u'A', "A", u'A'},    // nor the open chat chosen again
      {u'+', "AB", u'B'},   // the later of two loads
      {u'A', "BC", u'C'},   //
      {u'A', "BA", u'A'},   // back to the open chat while another loads
      {u'A', "BCA", u'A'},  //
      {u'A', "BAB", u'B'},  //
      {u'A', "BAC", u'C'},  //
      {u'+', "A+", u'+'},   // a new chat after an open
      {u'A', "B+", u'+'},   //
      {u'A', "B+A", u'A'},  //
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(QStringLiteral("%1 then %2").arg(c.before).arg(c.choices).toStdString());
    if (c.before == u'+')
      chat.newConversation();
    else
      wait(chat.open(ids[c.before]));
    QString fresh;
    // Holds the started loads until the whole row of choices has been made. Waiting for each in
    // turn would let it finish, and nothing would be overtaken.
    std::vector<QCoro::Task<void>> opens;
    for (const char choice : std::string_view(c.choices)) {
      if (choice == '+') {
        chat.newConversation();
        // Each new chat has an id of its own, so the last one made is remembered: it is the one
        // that must still be open, not just some empty chat.
        fresh = chat.current().id;
      } else {
        // For "B+A" with A open, B starts loading, a new chat takes its place, then A is chosen
        // again. Neither B nor the new chat may show at the end.
        opens.push_back(chat.open(ids[QChar(choice)]));
      }
    }
    for (auto& opening : opens) wait(std::move(opening));
    // Gives a load that was overtaken a last chance to come back before the result is checked.
    settle();
    if (c.wins == u'+') {
      EXPECT_EQ(chat.current().id, fresh);
      EXPECT_TRUE(chat.current().messages.isEmpty());
    } else {
      EXPECT_EQ(chat.current().id, ids[c.wins]);
      ASSERT_FALSE(chat.current().messages.isEmpty());
      // The id alone could be right while the messages are those of another chat, so the text is
      // compared too.
      EXPECT_EQ(chat.current().messages.first().text, QString(c.wins));
    }
  }

  // The streaming chat, held in memory, chosen again while a stored one loads.
  chat.newConversation();
  ask(QStringLiteral("D"));
  const QString streaming = chat.current().id;
  // Not waited for yet. The streaming chat needs no load from the store, so it is open again while
  // B is still on its way, and B must not replace it.
  auto overtaken = chat.open(ids[u'B']);
  wait(chat.open(streaming));
  wait(std::move(overtaken));
  settle();
  EXPECT_EQ(chat.current().id, streaming);
  done();

  // A chat chosen from the list while the account's newest one loads.
  chat.newConversation();
  // The local reference hides the fixture's member, hence this->. It must not be used after the
  // reset, so the rest works with the chat made anew.
  this->chat.reset();
  testing::drainEvents();
  auto& restarted = make();
  auto starting = restarted.start();
  // The list is filled before the newest conversation has been loaded. That gap is where the
  // user's own choice is placed.
  ASSERT_TRUE(testing::pumpUntil([&] { return !restarted.conversations().isEmpty(); }));
  const QString chosen = restarted.conversations().last().id;
  // If the chosen chat were the newest one, the automatic opening would give the same result and
  // the test would prove nothing.
  ASSERT_NE(chosen, restarted.conversations().first().id);
  auto choosing = restarted.open(chosen);
  wait(std::move(starting));
  wait(std::move(choosing));
  settle();
  EXPECT_EQ(restarted.current().id, chosen);

  // Deleting everything overtakes a load as well: a chat read before the deletion must not
  // reappear after it.
  auto reopening = restarted.open(ids[u'B']);
  wait(restarted.deleteAll());
  wait(std::move(reopening));
  EXPECT_TRUE(restarted.current().messages.isEmpty());
  EXPECT_TRUE(restarted.listedConversations().isEmpty());
}

// Until its answer ends, the chat is held only in memory. Switching to another chat must not lose
// the pieces that arrive meanwhile, and deleting it must leave nothing that a late ending could
// save.
TEST_F(ChatModel, TheStreamingConversationLivesInMemoryUntilItEndsOrIsDeleted) {
  auto& chat = started();
  ask(QStringLiteral("Question"));
  const QString streaming = chat.current().id;
  // Kept for the events below, which are pushed while another chat is open or after this one is
  // gone.
  const QString request = requestId();
  chat.newConversation();
  ASSERT_EQ(chat.listedConversations().size(), 1);
  EXPECT_EQ(chat.listedConversations().first().id, streaming);

  push({AssistantStreamEvent::Delta{request, QString(), QStringLiteral("Partial")}});
  EXPECT_TRUE(chat.current().messages.isEmpty());  // the open chat is another one
  // The store has no such conversation yet, so opening it has to find the one in memory, with the
  // piece that came while it was out of view.
  wait(chat.open(streaming));
  EXPECT_EQ(chat.current().messages.last().text, QStringLiteral("Partial"));

  wait(chat.deleteConversation(streaming));
  EXPECT_FALSE(chat.streamingConversationID().has_value());
  EXPECT_NE(chat.current().id, streaming);
  // The ending comes after the deletion. Saving on it would bring the deleted chat back.
  push({AssistantStreamEvent::Done{request}});
  EXPECT_FALSE(chat.lastFailure().has_value());
  EXPECT_TRUE(chat.listedConversations().isEmpty());
  EXPECT_TRUE(stored().isEmpty());
  EXPECT_EQ(clock.sleeperCount(), 0u);
}

TEST_F(ChatModel, AMeetingChatIsMadeOncePerRunAndKeptOnceAsked) {
  auto& chat = started();
  wait(chat.openMeetingChat(u"run-1"_qs));
  // A copy, so that opening the same run again can be compared in full: the same id shows that no
  // second chat was made.
  const StoredConversation meeting = chat.current();
  EXPECT_EQ(meeting.kind, ConversationKind::meeting);
  EXPECT_EQ(meeting.meetingRunId, u"run-1"_qs);
  EXPECT_FALSE(meeting.title.isEmpty());
  chat.newConversation();
  wait(chat.openMeetingChat(u"run-1"_qs));
  EXPECT_EQ(chat.current(), meeting);
  chat.endMeetingRun(u"run-1"_qs);  // still empty: it goes
  // The ended run's empty chat was the open one, so an ordinary chat takes its place.
  EXPECT_EQ(chat.current().kind, ConversationKind::chat);

  wait(chat.openMeetingChat(u"run-2"_qs));
  const QString second = chat.current().id;
  ask(QStringLiteral("Summary?"));
  EXPECT_TRUE(logs.contains(u"assistant_meeting_lines 0"_qs));
  done();
  chat.endMeetingRun(u"run-2"_qs);  // with messages: it stays
  EXPECT_EQ(chat.current().id, second);
  const auto saved = wait(store->load(second));
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(saved->kind, ConversationKind::meeting);
}

// The account has one stored turn and one still streaming, so the removal has to clear both the
// files and the turn in memory.
TEST_F(ChatModel, AGoneAccountLosesItsStreamingTurnAndItsStoredConversations) {
  auto& chat = started();
  ask(QStringLiteral("First"));
  done();
  ask(QStringLiteral("Second"));
  delta(QStringLiteral("Part"));
  // Read before the account goes, because the messages that carry it are cleared with it.
  const QString streaming = requestId();

  wait(chat.accountGone(kUid));
  EXPECT_EQ(stream->disconnects, 1);
  EXPECT_FALSE(chat.streamingConversationID().has_value());
  EXPECT_TRUE(chat.conversations().isEmpty());
  EXPECT_TRUE(chat.current().messages.isEmpty());
  push({AssistantStreamEvent::Done{streaming}});  // too late: nothing is saved
  // The folder is opened again for the same user, so the empty list means that the conversations
  // were deleted and not just that the store was closed.
  wait(store->open(kUid));
  EXPECT_TRUE(stored().isEmpty());
}

TEST_F(ChatModel, APurgedAccountStillSignedInIsNotOpenAndAsksNothing) {
  auto& chat = started();
  ask(QStringLiteral("First"));
  done();
  int notified = 0;
  // Connected after the first turn, whose own changes would otherwise be counted too.
  QObject::connect(&chat, &AssistantChatModel::canSendChanged, [&] { ++notified; });

  wait(chat.accountGone(kUid));
  // The identity service may keep the user signed in for a while: nothing is sent, so no answer
  // is saved into the folder the purge closed.
  EXPECT_FALSE(chat.canSend());
  // One notification for the whole removal, although the turn, the messages and the folder all go.
  EXPECT_EQ(notified, 1);
  const auto posts = backend.posts().size();
  chat.setDraft(QStringLiteral("Second"));
  wait(chat.send(std::nullopt));
  EXPECT_EQ(backend.posts().size(), posts);
  EXPECT_TRUE(chat.unsavedConversationIDs().isEmpty());
  // Looks at the disk itself, since the chat's own lists would be empty even if a file had been
  // left behind.
  EXPECT_TRUE(filesUnder(dir.path()).isEmpty()) << filesUnder(dir.path()).join(u' ').toStdString();
}

TEST_F(ChatModel, AFailedSaveMarksTheConversationUnsavedOnceUntilASaveSucceeds) {
  auto& chat = started();
  failWrites = true;
  ask(QStringLiteral("Question"));
  done();
  // The second save fails like the first, but the conversation is already marked, so the log still
  // has a single line.
  ask(QStringLiteral("Again"));
  done();
  EXPECT_TRUE(chat.unsavedConversationIDs().contains(chat.current().id));
  EXPECT_EQ(logs.count(QStringLiteral("assistant_store_failed")), 1);
  // The answer arrived, so a failed save is shown by the mark on the conversation and not as a
  // failure of the question.
  EXPECT_FALSE(chat.lastFailure().has_value());

  failWrites = false;
  // A save holds the whole conversation, so this one also brings the two earlier turns to the
  // store and the mark can go.
  ask(QStringLiteral("Third"));
  done();
  EXPECT_TRUE(chat.unsavedConversationIDs().isEmpty());
  EXPECT_EQ(stored().size(), 1);
}

TEST(AssistantChatModelValues, EpochMillisecondsRoundHalvesAwayFromZero) {
  using std::chrono::nanoseconds;
  using TP = std::chrono::system_clock::time_point;
  // The system clock's tick is coarser than a nanosecond on some platforms, so the value is cast
  // to it. The cast cuts towards zero, which keeps 1000.499999 ms below the half.
  auto at = [](std::int64_t ns) {
    return TP(std::chrono::duration_cast<TP::duration>(nanoseconds(ns)));
  };
  EXPECT_EQ(AssistantChatModel::epochMilliseconds(at(1'000'499'999)), 1000);
  EXPECT_EQ(AssistantChatModel::epochMilliseconds(at(1'000'500'000)), 1001);
  // -1000.5 ms must become -1001. Adding a half and rounding down would give -1000, so negative
  // times need a case of their own.
  EXPECT_EQ(AssistantChatModel::epochMilliseconds(at(-1'000'500'000)), -1001);
  EXPECT_EQ(AssistantChatModel::epochMilliseconds(at(-1'000'499'999)), -1000);

  const auto a = AssistantChatModel::makeEmptyConversation(at(5'000'000));
  // Made for the same instant as the first, so the ids cannot be derived from the time alone.
  // 5'000'000 ns are the 5 ms checked below.
  const auto b = AssistantChatModel::makeEmptyConversation(at(5'000'000));
  EXPECT_NE(a.id, b.id);
  EXPECT_EQ(a.id, a.id.toUpper());
  EXPECT_EQ(a.createdAt, 5);
  EXPECT_EQ(a.updatedAt, 5);
  EXPECT_TRUE(a.title.isEmpty());
}

}  // namespace
}  // namespace quor::test
