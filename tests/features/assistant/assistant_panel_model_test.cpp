// The panel model over the real chat model (fake reply stream, scripted backend, real store) and
// the real account model over a scripted "/api/v2/me": focus, fast actions, the pending-deletion
// block, the once-only start, the connection-state loop and the markdown cache.

#include "QuorFeatures/assistant/models/assistant_panel_model.h"

#include "QuorFeatures/accounts/models/account_model.h"
#include "tests/features/assistant/assistant_chat_model_fixture.h"

#include <QSignalSpy>

namespace quor::test {
namespace {

// Hands out one state stream that the test feeds; the panel asks for nothing else.
class FakeStates final : public AssistantStreaming {
 public:
  // Keeps both ends: the stream waits to be handed out, while the producer stays here so the test
  // can feed states after the panel has taken the stream.
  FakeStates() {
    auto [stream, continuation] = AssistantStreamStates::make();
    states_ = std::move(stream);
    producer_ = continuation;
  }

  // Draining the event loop lets the panel's state loop take the state before push returns;
  // otherwise the next expectation could still read the old value.
  void push(AssistantStreamState state) {
    producer_.yield(AssistantStreamState(state));
    testing::drainEvents();
  }

  QCoro::Task<std::expected<void, AssistantStreamFailure>> ensureSubscribed(
      QString, std::chrono::milliseconds) override {
    co_return std::expected<void, AssistantStreamFailure>();
  }
  QCoro::Task<AssistantStreamEvents> events() override {
    AssistantStreamEvents none;
    co_return none;
  }
  // Moves the one stream out, so this works for a single panel. A test that builds several panels
  // must assign a new FakeStates before each makePanel call.
  QCoro::Task<AssistantStreamStates> states() override {
    AssistantStreamStates handed = std::move(states_);
    co_return handed;
  }
  QCoro::Task<void> disconnect() override { co_return; }

 private:
  AssistantStreamStates states_;
  AssistantStreamStates::Continuation producer_;
};

// Body for a refused account request; schedulesDeletion pairs it with status 409.
const QByteArray kPendingRefusal =
    R"({"error":"ACCOUNT_DELETION_PENDING","message":"no","deletion_scheduled_at":"2027-02-01T00:00:00Z"})";

// Puts the panel and a real account model on top of the chat fixture. The panel gets raw pointers
// to the chat and the account, so it must go first: it is declared last here, and members are
// destroyed in reverse order, before those of the base class.
class PanelFixture : public ChatFixture {
 public:
  // With startChat false the chat is made but left unstarted, so the test can drive p.start()
  // itself. Before a second call, reset panel: assigning account below destroys the model the old
  // panel still points to.
  AssistantPanelModel& makePanel(bool startChat = true) {
    if (startChat)
      started();
    else
      make();
    account = std::make_unique<AccountModel>(
        AccountServices{auth,
                        APIClient(QUrl(QStringLiteral("https://backend.test")), accountTransport(),
                                  fakeAuth.headers()),
                        nullptr,
                        {}},
        nullptr, [] { return QStringLiteral("UTC"); });
    // The callbacks capture the fixture and read its fields when called, so a test can change
    // request, language or wallNow after the panel exists and the next read sees it.
    panel = std::make_unique<AssistantPanelModel>(
        AssistantPanelModel::Services{chat.get(),
                                      {[this] { return request; },
                                       [this](const QUuid& id) -> std::optional<QDateTime> {
                                         // A segment the test hasn't registered has no start time,
                                         // which leaves the focus time empty.
                                         if (!segmentStarts.contains(id)) return std::nullopt;
                                         return segmentStarts.value(id);
                                       }},
                                      account.get(),
                                      &settings,
                                      states,
                                      [this] { return language; },
                                      [this] { return wallNow; },
                                      [this](const QString& text) {
                                        // Counted before the real parser runs, so the cache test
                                        // can tell a cached answer from a new parse.
                                        ++parses;
                                        return AssistantMarkdown::blocks(text);
                                      },
                                      [this](const QString& id) -> std::optional<FastAction> {
                                        for (const FastAction& a : fastActions)
                                          if (a.id == id) return a;
                                        return std::nullopt;
                                      },
                                      &strings});
    // Lets work queued during construction run, so tests begin with a settled panel.
    testing::drainEvents();
    return *panel;
  }

  // The account answers the next refreshes with a scheduled deletion, or with none.
  void schedulesDeletion(bool scheduled) {
    // Only arms the reply. The panel's state doesn't change until something refreshes the account.
    meStatus = scheduled ? 409 : 200;
    meBody = scheduled ? kPendingRefusal : QByteArray("{}");
  }
  void block() {
    schedulesDeletion(true);
    wait(account->refresh());
    // A failed ASSERT returns from block() alone; the calling test runs on.
    ASSERT_EQ(panel->panelState(), AssistantPanelState::blocked);
  }

  // Each segment gets a new id, so two lines with equal text are still different focuses.
  static TranscriptSegment segment(const QString& original,
                                   const std::optional<QString>& translation = std::nullopt) {
    TranscriptSegment s;
    s.id = QUuid::createUuid();
    s.original.text = original;
    if (translation) s.translation = CaptionText{*translation, std::nullopt};
    return s;
  }
  // The id is the same for each action made here, so only the prompt tells them apart. run() takes
  // the action as given, while startRun() looks it up by id in fastActions.
  static FastAction action(const QString& prompt) {
    return {QStringLiteral("explain"),
            QStringLiteral("lightbulb"),
            QStringLiteral("Explain"),
            prompt,
            true,
            std::nullopt};
  }

  // Status and body are read per request, so schedulesDeletion also affects an account built
  // earlier. The counter shows whether a refresh went out at all.
  Transport accountTransport() {
    return [this](HTTPRequest request) -> QCoro::Task<TransportResult> {
      ++meRequests;
      HTTPResponse response;
      response.status = meStatus;
      response.url = request.url;
      TransportResult result = TransportReply{meBody, response};
      co_return result;
    };
  }

  std::shared_ptr<FakeStates> states = std::make_shared<FakeStates>();
  QList<FastAction> fastActions;
  std::optional<SessionRequest> request;
  QHash<QUuid, QDateTime> segmentStarts;
  int parses = 0;
  int meRequests = 0;
  int meStatus = 200;
  QByteArray meBody = "{}";
  // Holds a send the test leaves unfinished. It has to be awaited before the next round replaces
  // the chat.
  std::optional<QCoro::Task<void>> pending;
  std::unique_ptr<AccountModel> account;
  std::unique_ptr<AssistantPanelModel> panel;
};

using Panel = PanelFixture;

TEST_F(Panel, StartRunsTheHookOnceBeforeTheChatAndOnlyOnce) {
  auto& p = makePanel(/*startChat=*/false);
  // Taken before start(), so the later comparisons count only the stream the starting chat opens.
  const int authStreams = auth->openStreams();
  QStringList order;
  // The gate keeps the hook suspended until the test yields a value, which opens a window for
  // overlapping calls. The stream sits in a shared_ptr so that copies of the hook, such as the one
  // assigned back below, wait on the same gate.
  auto [gate, open] = AsyncStream<bool>::make();
  auto gateStream = std::make_shared<AsyncStream<bool>>(std::move(gate));
  QSignalSpy hookChanges(&p, &AssistantPanelModel::beforeStartChanged);
  p.setBeforeStart([&, gateStream]() -> QCoro::Task<void> {
    order << QStringLiteral("hook");
    auto waiting = gateStream->next();
    co_await std::move(waiting);
  });
  p.setBeforeStart(p.beforeStart());  // every assignment notifies
  EXPECT_EQ(hookChanges.size(), 2);

  // Runs up to the gate and suspends there. The hook is already gone from the property at that
  // point, so a later start can't pick it up again.
  auto first = p.start();
  EXPECT_FALSE(p.beforeStart());
  // An overlapping call returns at once, and a hook assigned now never runs.
  p.setBeforeStart([&]() -> QCoro::Task<void> {
    order << QStringLiteral("late hook");
    co_return;
  });
  // The wait can finish only because this call doesn't join the first one, which is still held at
  // the gate.
  wait(p.start());
  EXPECT_EQ(auth->openStreams(), authStreams);  // the chat has not started yet

  // Releases the hook. Only after it ends may the chat start, which shows as one more auth stream.
  open.yield(true);
  wait(std::move(first));
  EXPECT_EQ(order, QStringList{QStringLiteral("hook")});
  EXPECT_EQ(auth->openStreams(), authStreams + 1);  // the chat follows sign-in now

  wait(p.start());
  settle();
  EXPECT_EQ(auth->openStreams(), authStreams + 1);
  EXPECT_TRUE(p.beforeStart());  // the late hook stays, unused
}

TEST_F(Panel, AskQuotesTheLineAndFastActionsSendAboutIt) {
  // The second half of the pair is the user's own language, so {my_language} becomes "English" in
  // the prompt below.
  settings.update([](AppSettings& s) { s.pair = {SourceLanguage::automatic(), "en"}; });
  auto& p = makePanel();
  QSignalSpy requests(&p, &AssistantPanelModel::focusRequestChanged);
  auto line = segment(QStringLiteral("Guten Morgen"));
  const QDateTime startedAt = QDateTime::fromMSecsSinceEpoch(1'767'225'000'000, Qt::UTC);
  // Only this line gets a start time; the translated one further down is expected without any.
  segmentStarts.insert(line.id, startedAt);
  p.setShowsChatList(true);

  p.ask(line);
  EXPECT_EQ(p.focusRequest(), 1);
  EXPECT_EQ(requests.size(), 1);
  EXPECT_FALSE(p.showsChatList());
  EXPECT_EQ(chat->draft(), QStringLiteral("Guten Morgen"));  // no translation: the original
  EXPECT_EQ(p.focus(), (AssistantFocus{line.id, startedAt, QStringLiteral("Guten Morgen"), {}}));
  // The QML form writes the id without braces and leaves the translation key out when there is
  // none, rather than storing an empty value.
  const QVariantMap shown = p.property("focus").toMap();
  EXPECT_EQ(shown.value(QStringLiteral("segmentID")), line.id.toString(QUuid::WithoutBraces));
  EXPECT_EQ(shown.value(QStringLiteral("time")).toDateTime(), startedAt);
  EXPECT_FALSE(shown.contains(QStringLiteral("translation")));
  EXPECT_EQ(p.now(),
            QDateTime::fromMSecsSinceEpoch(1'767'225'600'000, Qt::UTC));  // the chat's clock

  // Running an action quotes the translated line without asking for the composer, and the
  // question names it; the focus outlives the send.
  auto translated = segment(QStringLiteral("Wie geht's?"), QStringLiteral("How are you?"));
  p.setShowsChatList(true);
  // The action fills its template from the line: {{input}} takes the translation "How are you?"
  // and {my_language} takes "English", giving the posted text checked below.
  wait(p.run(action(QStringLiteral("Explain \"{{input}}\" in {my_language}")), translated));
  const AssistantFocus expected{translated.id, std::nullopt, QStringLiteral("Wie geht's?"),
                                QStringLiteral("How are you?")};
  EXPECT_EQ(p.focus(), expected);
  EXPECT_EQ(p.focusRequest(), 1);
  EXPECT_FALSE(p.showsChatList());
  ASSERT_EQ(backend.posts().size(), 1);
  EXPECT_EQ(backend.posts().first()["user_message"], "Explain \"How are you?\" in English");
  ASSERT_FALSE(chat->current().messages.isEmpty());
  ASSERT_TRUE(chat->current().messages.first().quote.has_value());
  // The prompt used the translation, but the stored quote keeps the original as well.
  EXPECT_EQ(chat->current().messages.first().quote->original, QStringLiteral("Wie geht's?"));

  // A question typed after it goes without the line, which no longer shows as waiting; a line
  // asked about again shows, and goes with the next question.
  done();
  chat->setDraft(QStringLiteral("And in French?"));
  wait(p.send());
  EXPECT_EQ(p.focus(), expected);
  // Each exchange adds a question and an answer, so the three questions sit at indexes 0, 2 and 4.
  // The second has no quote although the focus is still set, since the first send used it up.
  ASSERT_EQ(chat->current().messages.size(), 4);
  EXPECT_FALSE(chat->current().messages[2].quote.has_value());
  done();
  p.ask(line);
  wait(p.send());
  ASSERT_EQ(chat->current().messages.size(), 6);
  ASSERT_TRUE(chat->current().messages[4].quote.has_value());
  EXPECT_EQ(chat->current().messages[4].quote->original, QStringLiteral("Guten Morgen"));

  // A new chat or an opened one drops the quote and the list.
  done();
  // Kept because newChat() replaces the current conversation, and the test opens this one again by
  // id.
  const QString answered = chat->current().id;
  p.setShowsChatList(true);
  p.newChat();
  EXPECT_FALSE(p.focus().has_value());
  EXPECT_FALSE(p.showsChatList());
  EXPECT_NE(chat->current().id, answered);
  EXPECT_TRUE(chat->current().messages.isEmpty());
  // Sets a focus again, so that the check after open() has something to see dropped.
  p.ask(line);
  wait(p.open(answered));
  EXPECT_FALSE(p.focus().has_value());
  EXPECT_EQ(chat->current().id, answered);
}

// What the views hand over: a row's segment and fast action as values, the chat list's summary,
// the notice slot's notice.
TEST_F(Panel, TheViewsOperationsReachTheChat) {
  fastActions = {action(QStringLiteral("Explain: {{input}}"))};
  auto& p = makePanel();
  const QUuid id = QUuid::createUuid();
  const QVariantMap row{{QStringLiteral("id"), id.toString(QUuid::WithoutBraces)},
                        {QStringLiteral("original"), QStringLiteral("Hallo")},
                        {QStringLiteral("translation"), QStringLiteral("Hello")}};
  // The row has a translation, so the draft takes "Hello" and not the original.
  p.ask(row);
  EXPECT_EQ(chat->draft(), QStringLiteral("Hello"));
  EXPECT_EQ(p.focus()->segmentID, id);
  // An id that doesn't parse leaves the earlier focus in place instead of clearing it.
  p.ask(QVariantMap{{QStringLiteral("id"), QStringLiteral("not an id")}});  // ignored
  EXPECT_EQ(p.focus()->segmentID, id);

  // An unknown action id ends before anything is posted, even though the row itself is valid.
  p.startRun({{QStringLiteral("id"), QStringLiteral("unknown")}}, row);  // no such action
  EXPECT_TRUE(backend.posts().isEmpty());
  // Watches from before the run, so the count covers the whole exchange: one change when sending
  // closes and one when it opens again.
  QSignalSpy canSend(&p, &AssistantPanelModel::canSendChanged);
  p.startRun({{QStringLiteral("id"), QStringLiteral("explain")}}, row);
  ASSERT_TRUE(testing::pumpUntil([&] { return backend.posts().size() == 1; }));
  EXPECT_EQ(backend.posts().first()["user_message"], "Explain: Hello");
  settle();
  EXPECT_FALSE(p.canSend());
  EXPECT_EQ(canSend.size(), 1);  // off once, though the question went through several steps
  done();
  settle();
  EXPECT_TRUE(p.canSend());
  EXPECT_EQ(canSend.size(), 2);
  const QVariantList listed = chat->property("listedConversations").toList();
  ASSERT_EQ(listed.size(), 1);
  const QVariantMap summary = listed.first().toMap();
  EXPECT_EQ(summary.value(QStringLiteral("id")).toString(), chat->current().id);

  // Delete one: the confirmation closes before the chat goes, and the focus goes with it.
  p.askToDelete({{QStringLiteral("id"), QStringLiteral("not listed")}});
  // A summary whose id isn't in the list opens no confirmation.
  EXPECT_FALSE(p.pendingChatDelete().has_value());
  p.askToDelete(summary);
  EXPECT_TRUE(p.isAskingToDelete());
  EXPECT_EQ(p.property("pendingChatDelete").toMap().value(QStringLiteral("title")),
            summary.value(QStringLiteral("title")));
  // Cancelling closes the confirmation and leaves both the chat and the focus alone.
  p.cancelChatDelete();
  EXPECT_FALSE(p.isAskingToDelete());
  EXPECT_TRUE(p.hasFocus());
  p.askToDelete(summary);
  p.confirmChatDelete();
  // Checked before settle(), so the confirmation must close within the call itself and not wait
  // for the deletion.
  EXPECT_FALSE(p.isAskingToDelete());
  settle();
  EXPECT_TRUE(chat->listedConversations().isEmpty());
  EXPECT_FALSE(p.hasFocus());

  // Delete all.
  ask(QStringLiteral("Again"));
  done();
  settle();
  // Sets the focus anew, because the single deletion above cleared it.
  p.ask(row);
  p.askToDeleteAll();
  EXPECT_TRUE(p.isAskingToDelete());
  p.confirmDeleteAllChats();
  EXPECT_FALSE(p.asksToDeleteAllChats());
  settle();
  EXPECT_TRUE(chat->listedConversations().isEmpty());
  EXPECT_FALSE(p.hasFocus());
}

TEST_F(Panel, TheNoticeFollowsTheFailureAndTheAccount) {
  auto& p = makePanel();
  QSignalSpy notices(&p, &AssistantPanelModel::noticeChanged);
  // With nothing to report, the property may be an invalid or a null variant; both count as no
  // notice.
  EXPECT_FALSE(p.notice().isValid() && !p.notice().isNull());
  // Makes the chat's own reply stream refuse the subscription, so the send below fails and leaves
  // a failure behind.
  stream->subscribeFailure = AssistantStreamFailure::channelUnavailable;
  chat->setDraft(QStringLiteral("Question"));
  wait(p.send());
  const QVariantMap failed = p.notice().toMap();
  EXPECT_EQ(failed.value(QStringLiteral("tone")), QStringLiteral("error"));
  EXPECT_FALSE(failed.value(QStringLiteral("title")).toString().isEmpty());
  EXPECT_EQ(notices.size(), 1);
  block();
  // The scheduled deletion ranks below the failure, so the chosen notice stays the same and no
  // second signal is due.
  EXPECT_EQ(notices.size(), 1);  // the failure still comes first

  // The failure was the last chat's: a new one shows only the account.
  p.newChat();
  EXPECT_FALSE(chat->lastFailure().has_value());
  EXPECT_EQ(p.notice().toMap().value(QStringLiteral("tone")), QStringLiteral("info"));
}

// In each state that shuts sending, run() must return without a trace: the typed draft, the empty
// focus, the open chat list and the number of posts all stay as they were.
TEST_F(Panel, AFastActionWaitsUntilTheChatCanSend) {
  struct Case {
    const char* name;
    std::function<void(Panel&)> arrange;
  };
  const QList<Case> cases{
      {"a reply streams", [](Panel& t) { t.ask(QStringLiteral("First")); }},
      {"a request is in flight",
       [](Panel& t) {
         // A held answer keeps the request open until backend.release(), which freezes the chat
         // between posting and being accepted.
         t.backend.next([](const nlohmann::json& body) {
           auto answer = FakeBackend::accepted(body);
           answer.hold = true;
           return answer;
         });
         // The backend is shared by all rows, so the new request is recognized by growth over this
         // count and not by a fixed number.
         const auto before = t.backend.posts().size();
         t.chat->setDraft(QStringLiteral("First"));
         t.pending = t.chat->send(std::nullopt);
         ASSERT_TRUE(testing::pumpUntil([&] { return t.backend.posts().size() == before + 1; }));
       }},
      {"nobody is signed in",
       [](Panel& t) {
         // Both steps are needed: the user is cleared for later reads, and the announcement tells
         // those who follow the auth stream.
         t.auth->user.reset();
         t.auth->announce(std::nullopt);
         t.settle();
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each round needs its own streams, since the fake state stream can be handed out once. The
    // old panel is reset before makePanel replaces the models it points to.
    stream = std::make_shared<FakeStream>();
    states = std::make_shared<FakeStates>();
    auth->user = passwordUser(true, kUid);
    panel.reset();
    auto& p = makePanel();
    c.arrange(*this);
    ASSERT_FALSE(p.canSend());
    chat->setDraft(QStringLiteral("typed"));
    p.setShowsChatList(true);
    const int posts = backend.posts().size();

    wait(p.run(action(QStringLiteral("Explain")), segment(QStringLiteral("Hallo"))));
    EXPECT_EQ(chat->draft(), QStringLiteral("typed"));
    EXPECT_FALSE(p.focus().has_value());
    EXPECT_TRUE(p.showsChatList());
    EXPECT_EQ(backend.posts().size(), posts);
    // Lets the held request finish, so the pending send can complete and the wait below ends. In
    // rows that hold nothing, pending is empty and the wait is skipped.
    backend.release();
    if (pending) wait(std::move(*pending));
    pending.reset();
  }
}

// Each input of canSend announces its new value.
TEST_F(Panel, EachInputOfCanSendNotifiesIt) {
  struct Case {
    const char* name;
    std::function<void(Panel&)> change;
  };
  const QList<Case> cases{
      {"a reply streams", [](Panel& t) { t.ask(QStringLiteral("First")); }},
      {"a request is in flight",
       [](Panel& t) {
         t.backend.next([](const nlohmann::json& body) {
           auto answer = FakeBackend::accepted(body);
           answer.hold = true;
           return answer;
         });
         const auto before = t.backend.posts().size();
         t.chat->setDraft(QStringLiteral("First"));
         t.pending = t.chat->send(std::nullopt);
         ASSERT_TRUE(testing::pumpUntil([&] { return t.backend.posts().size() == before + 1; }));
       }},
      {"nobody is signed in",
       [](Panel& t) {
         t.auth->user.reset();
         t.auth->announce(std::nullopt);
         t.settle();
       }},
      {"a deletion is scheduled", [](Panel& t) { t.block(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    stream = std::make_shared<FakeStream>();
    states = std::make_shared<FakeStates>();
    // Signs the user in again; the signed-out row would otherwise leave the deletion row starting
    // with sending already shut.
    auth->user = passwordUser(true, kUid);
    panel.reset();
    auto& p = makePanel();
    // Each row must start from true, or the change under test would have no transition to
    // announce.
    ASSERT_TRUE(p.canSend());
    QSignalSpy changed(&p, &AssistantPanelModel::canSendChanged);
    c.change(*this);
    EXPECT_FALSE(p.property("canSend").toBool());
    // A lower bound, because a row may pass through several steps; what matters is that the new
    // value is announced.
    EXPECT_GE(changed.count(), 1);
    backend.release();
    if (pending) wait(std::move(*pending));
    pending.reset();
  }
}

TEST_F(Panel, APendingDeletionKeepsEverySendShut) {
  auto& p = makePanel();
  ask(QStringLiteral("Question"));
  // Breaks off the reply, leaving an incomplete answer. That gives retry() something to repeat, so
  // its silence while blocked comes from the block.
  push({AssistantStreamEvent::Error{requestId(), QStringLiteral("boom")}});
  ASSERT_EQ(answer().status, StoredMessageStatus::incomplete);
  ASSERT_TRUE(p.canSend());
  QSignalSpy stateChanges(&p, &AssistantPanelModel::panelStateChanged);
  QSignalSpy canSendChanges(&p, &AssistantPanelModel::canSendChanged);

  EXPECT_EQ(p.property("panelState"), QStringLiteral("available"));
  block();
  EXPECT_EQ(p.property("panelState"), QStringLiteral("blocked"));
  EXPECT_FALSE(p.canSend());
  // The chat alone would still send. The block lives in the panel, so every send from the views
  // has to go through it.
  EXPECT_TRUE(chat->canSend());
  EXPECT_EQ(stateChanges.size(), 1);
  EXPECT_EQ(canSendChanges.size(), 1);

  chat->setDraft(QStringLiteral("Another"));
  wait(p.send());
  wait(p.retry());
  wait(p.run(action(QStringLiteral("Explain")), segment(QStringLiteral("Hallo"))));
  // The one post is the first question: send, retry and the fast action added none, and the draft
  // wasn't consumed.
  EXPECT_EQ(backend.posts().size(), 1);
  EXPECT_EQ(chat->draft(), QStringLiteral("Another"));
  EXPECT_FALSE(p.focus().has_value());

  // Asking about a line still works while blocked.
  p.ask(segment(QStringLiteral("Hallo")));
  EXPECT_EQ(chat->draft(), QStringLiteral("Hallo"));

  schedulesDeletion(false);
  // Lifting the block takes a refresh too; after it the same retry() that did nothing before goes
  // through as the second post.
  wait(account->refresh());
  EXPECT_EQ(p.panelState(), AssistantPanelState::available);
  EXPECT_TRUE(p.canSend());
  wait(p.retry());
  EXPECT_EQ(backend.posts().size(), 2);
  EXPECT_EQ(canSendChanges.size(), 3);  // shut, open, and shut again by the retried question
}

TEST_F(Panel, OnlyARefusalForThePendingDeletionRefreshesTheAccount) {
  struct Case {
    const char* name;
    FakeBackend::Answer answer;
    int refreshes;
    bool blocked;
  };
  const QList<Case> cases{
      {"deletion pending", FakeBackend::rejected(403, QStringLiteral("ACCOUNT_DELETION_PENDING")),
       1, true},
      {"account blocked", FakeBackend::rejected(403, QStringLiteral("ACCOUNT_BLOCKED")), 0, false},
      {"rate limited", FakeBackend::rejected(429, QStringLiteral("RATE_LIMITED")), 0, false},
      {"server failure", FakeBackend::rejected(503, std::nullopt), 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    stream = std::make_shared<FakeStream>();
    states = std::make_shared<FakeStates>();
    panel.reset();
    auto& p = makePanel();
    // Cleared after the panel is built, so only requests caused by the refused send count.
    meRequests = 0;
    // Armed in every row on purpose: any refresh at all would block the panel, so an unblocked
    // panel shows that none took place.
    schedulesDeletion(true);
    backend.next([answer = c.answer](const nlohmann::json&) { return answer; });
    chat->setDraft(QStringLiteral("Question"));

    wait(p.send());
    ASSERT_TRUE(chat->lastFailure().has_value());
    // Ties the failure kind to the refresh: the row expecting one refresh must end in
    // accountPending, and the others must not.
    EXPECT_EQ(chat->lastFailure() == AssistantChatFailure::accountPending(), c.refreshes == 1);
    EXPECT_EQ(meRequests, c.refreshes);
    EXPECT_EQ(p.isBlocked(), c.blocked);
  }
}

// "Mine" comes from the pair's second language and "theirs" from its source. An automatic source
// has no name, so a fixed phrase stands in. A code without a name is shown itself, capitalized:
// "qqq" gives "Qqq".
TEST_F(Panel, LanguageNamesForTheFastActionPrompts) {
  struct Case {
    const char* name;
    LanguagePair saved;
    std::optional<LanguagePair> running;
    QString uiLanguage;
    QString mine;
    QString theirs;
  };
  const QList<Case> cases{
      {"automatic source",
       {SourceLanguage::automatic(), "de"},
       std::nullopt,
       "en",
       "German",
       "the other language"},
      {"names in the interface language, only mine capitalized",
       {SourceLanguage::specific("en"), "de"},
       std::nullopt,
       "fr",
       "Allemand",
       "anglais"},
      {"a code the locale has no name for",
       {SourceLanguage::specific("fr"), "qqq"},
       std::nullopt,
       "en",
       "Qqq",
       "French"},
      {"the running session wins",
       {SourceLanguage::automatic(), "de"},
       LanguagePair{SourceLanguage::specific("ja"), "es"},
       "en",
       "Spanish",
       "Japanese"},
  };
  auto& p = makePanel();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    settings.update([&](AppSettings& s) { s.pair = c.saved; });
    request.reset();
    // The running session's pair goes before the saved one: with automatic to "de" saved and "ja"
    // to "es" running, the names are Spanish and Japanese.
    if (c.running) request.emplace(*c.running, TranslationMode{});
    language = c.uiLanguage;
    EXPECT_EQ(p.languageNames(), std::make_pair(c.mine, c.theirs));
  }

  // A hint fills the draft with its prompt, the draft following after a blank line.
  request.reset();
  settings.update([](AppSettings& s) { s.pair = {SourceLanguage::automatic(), "de"}; });
  language = QStringLiteral("en");
  // The outer spaces check trimming. The prompt loses them, and " Thanks " is trimmed as well
  // before the blank line joins the two.
  const auto hint = action(QStringLiteral("  Reply in {my_language} to {their_language}  "));
  p.setShowsChatList(true);
  p.fillHint(hint);
  EXPECT_EQ(chat->draft(), QStringLiteral("Reply in German to the other language"));
  EXPECT_FALSE(p.showsChatList());
  chat->setDraft(QStringLiteral(" Thanks "));
  p.fillHint(hint);
  EXPECT_EQ(chat->draft(), QStringLiteral("Reply in German to the other language\n\nThanks"));
  // A hint concerns no line, so it sets no focus.
  EXPECT_FALSE(p.focus().has_value());
}

TEST_F(Panel, MarkdownIsParsedAgainOnlyWhenTheLengthOrTheConversationChanges) {
  auto& p = makePanel();
  StoredMessage message;
  message.id = QStringLiteral("m1");
  message.text = QStringLiteral("**ab**");
  const auto blocks = p.markdown(message);
  EXPECT_EQ(blocks, AssistantMarkdown::blocks(message.text));
  EXPECT_EQ(parses, 1);

  // Same UTF-16 length: the cached blocks, even for another text.
  message.text = QStringLiteral("**\U0001F600**");
  // "**ab**" has 6 UTF-16 units. The emoji is a surrogate pair, so this text also has 2 + 2 + 2 =
  // 6, and with the same message id the cache can't tell them apart.
  EXPECT_EQ(p.markdown(message), blocks);
  EXPECT_EQ(parses, 1);
  // The overload for QML reads the same cache, so the parse count stays at 1.
  const QVariantList view = p.markdown(
      QVariantMap{{QStringLiteral("id"), message.id}, {QStringLiteral("text"), message.text}});
  ASSERT_EQ(view.size(), 1);
  EXPECT_EQ(view.first().toMap().value(QStringLiteral("kind")), QStringLiteral("paragraph"));
  EXPECT_EQ(parses, 1);

  // One more letter makes 7 units, so the entry is parsed anew and replaced; the repeated call
  // after it is a hit.
  message.text = QStringLiteral("**abc**");
  EXPECT_EQ(p.markdown(message), AssistantMarkdown::blocks(message.text));
  EXPECT_EQ(parses, 2);
  p.markdown(message);
  EXPECT_EQ(parses, 2);

  // Neither id nor text changes from here on. Starting a new chat and signing out each drop the
  // cached blocks, which costs one parse apiece.
  p.newChat();
  p.markdown(message);
  EXPECT_EQ(parses, 3);
  p.signedOut();
  p.markdown(message);
  EXPECT_EQ(parses, 4);
}

TEST_F(Panel, ALostConnectionShowsOnlyWhileAReplyStreams) {
  auto& p = makePanel();
  QSignalSpy reconnecting(&p, &AssistantPanelModel::isReconnectingChanged);
  // No reply is streaming, so this loss isn't recorded.
  states->push(AssistantStreamState::reconnecting);
  EXPECT_FALSE(p.lostConnection());

  ask(QStringLiteral("Question"));
  states->push(AssistantStreamState::connecting);
  states->push(AssistantStreamState::reconnecting);
  EXPECT_TRUE(p.lostConnection());
  EXPECT_TRUE(p.isReconnecting());
  // Once a loss is recorded, being disconnected doesn't clear it; only the connected state below
  // does.
  states->push(AssistantStreamState::disconnected);
  EXPECT_TRUE(p.lostConnection());
  states->push(AssistantStreamState::connected);
  EXPECT_FALSE(p.lostConnection());
  EXPECT_FALSE(p.isReconnecting());

  states->push(AssistantStreamState::reconnecting);
  // Ends the reply while the connection is still lost. lostConnection keeps its value, but
  // isReconnecting also needs a streaming reply and turns off.
  done();
  EXPECT_TRUE(p.lostConnection());
  EXPECT_FALSE(p.isReconnecting());
  // On with the first loss, off when connected, on with the second loss, off when the reply ends.
  EXPECT_EQ(reconnecting.size(), 4);

  // The loop holds the model weakly: a state after the model is gone changes nothing.
  panel.reset();
  // The fake still owns the producer, so the state can be sent with no panel left to receive it.
  states->push(AssistantStreamState::connected);
}

TEST_F(Panel, SigningOutForgetsThePanelStateButNotTheStart) {
  auto& p = makePanel(/*startChat=*/false);
  wait(p.start());
  QSignalSpy listChanges(&p, &AssistantPanelModel::showsChatListChanged);
  QSignalSpy askingChanges(&p, &AssistantPanelModel::isAskingToDeleteChanged);
  QSignalSpy focusChanges(&p, &AssistantPanelModel::focusChanged);
  p.setShowsChatList(true);
  // Setting the same value again must not signal; listChanges below would count it.
  p.setShowsChatList(true);
  p.setAsksToDeleteAllChats(true);
  p.setPendingChatDelete(ConversationSummary{QStringLiteral("c1"), QStringLiteral("Chat"),
                                             ConversationKind::chat, 1, 2, 2});
  const auto line = segment(QStringLiteral("Hallo"));
  p.ask(line);
  // Assigning an equal focus is no change either, so focusChanges stays at 1.
  p.setFocus(p.focus());
  EXPECT_EQ(listChanges.size(), 2);    // shown, then hidden by ask
  EXPECT_EQ(askingChanges.size(), 1);  // two confirmations, one change of the derived value
  EXPECT_EQ(focusChanges.size(), 1);
  ask(QStringLiteral("Question"));
  // Recorded as a loss because the question above has a reply streaming.
  states->push(AssistantStreamState::reconnecting);

  p.signedOut();
  EXPECT_FALSE(p.focus().has_value());
  EXPECT_FALSE(p.showsChatList());
  EXPECT_FALSE(p.pendingChatDelete().has_value());
  EXPECT_FALSE(p.asksToDeleteAllChats());
  EXPECT_FALSE(p.isAskingToDelete());
  // Both confirmations are cleared, but the derived value goes from true to false once.
  EXPECT_EQ(askingChanges.size(), 2);
  EXPECT_TRUE(p.property("focus").isNull());
  // The connection state isn't part of what signing out clears.
  EXPECT_TRUE(p.lostConnection());

  const int authStreams = auth->openStreams();
  bool hookRan = false;
  p.setBeforeStart([&]() -> QCoro::Task<void> {
    hookRan = true;
    co_return;
  });
  // The panel remembers that it has started, so after signing out this call neither runs the new
  // hook nor opens another auth stream.
  wait(p.start());
  EXPECT_FALSE(hookRan);
  EXPECT_EQ(auth->openStreams(), authStreams);
}

}  // namespace
}  // namespace quor::test
