/*
 * Lets a test play a whole chat turn by turn on one thread. `started()` builds the model and
 * starts it, `ask()` sends a question whose post is answered by `FakeBackend::route`, and `push()`
 * then feeds reply events into the stream the model took from `FakeStream`. Events carry the
 * request id of the last message, so a question has to be asked before `delta()` or `done()`. The
 * fakes share their state with the model through pointers and captured references, so a test can
 * change the answers, the clock or the language after the model is built.
 */
#pragma once

// A chat model over fakes that the test drives: a reply stream whose events the test pushes, a
// backend transport that answers from a script (and can hold an answer until released), a real
// conversation store in a temporary folder, a manual watchdog clock and a fixed wall clock.

#include "QuorFeatures/assistant/models/assistant_chat_model.h"

#include "QuorFeatures/settings/models/settings_store.h"
#include "core/async/clock.h"
#include "core/defaults/user_defaults.h"
#include "core/localization/localizer.h"
#include "tests/api/support/fake_auth.h"
#include "tests/support/event_loop.h"
#include "tests/support/fake_auth_provider.h"

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>
#include <nlohmann/json.hpp>

#include <QDir>
#include <QDirIterator>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>

namespace quor::test {

// Every file below `folder`, for checking what a store left on disk.
inline QStringList filesUnder(const QString& folder) {
  QStringList files;
  // Hidden files are included so that leftovers with a leading dot are found as well.
  QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) files << it.next();
  return files;
}

inline const QString kUid = QStringLiteral("uid-1");
inline const QString kModel = QStringLiteral("anthropic/claude-test");

// Holds both ends of one event stream: the model receives the reading end through `events()`, and
// the test keeps the writing end for `push()`.
class FakeStream final : public AssistantStreaming {
 public:
  FakeStream() {
    auto [stream, continuation] = AssistantStreamEvents::make();
    events_ = std::move(stream);
    producer_ = continuation;
  }

  std::optional<AssistantStreamFailure> subscribeFailure;
  QStringList subscribed;
  int disconnects = 0;

  void push(AssistantStreamEvent event) { producer_.yield(std::move(event)); }

  QCoro::Task<std::expected<void, AssistantStreamFailure>> ensureSubscribed(
      QString uid, std::chrono::milliseconds) override {
    // The uid is noted before the outcome is chosen, so failed attempts are listed too.
    subscribed << uid;
    std::expected<void, AssistantStreamFailure> result;
    if (subscribeFailure) result = std::unexpected(*subscribeFailure);
    co_return result;
  }
  QCoro::Task<AssistantStreamEvents> events() override {
    // The stream is moved out, so only the first call gets the one that `push()` feeds; a model
    // built later needs a new `FakeStream`.
    AssistantStreamEvents handed = std::move(events_);
    co_return handed;
  }
  QCoro::Task<AssistantStreamStates> states() override {
    // No producer is kept for this stream, so a test can't report connection states through it.
    AssistantStreamStates none;
    co_return none;
  }
  QCoro::Task<void> disconnect() override {
    ++disconnects;
    co_return;
  }

 private:
  AssistantStreamEvents events_;
  AssistantStreamEvents::Continuation producer_;
};

// The backend over a scripted transport. Conversation posts are answered by `conversation`
// (202 naming the posted request on the user's channel unless a test says otherwise); photo
// slots and uploads succeed.
class FakeBackend {
 public:
  struct Answer {
    int status = 200;
    QByteArray body;
    // Held until release() is called.
    bool hold = false;
  };
  struct State {
    QList<HTTPRequest> requests;
    std::deque<std::function<Answer(const nlohmann::json& body)>> conversation;
    QList<AsyncStream<bool>::Continuation> held;
    int slot = 0;
  };
  // Shared with each transport handed out, so answers queued after the model was built still reach
  // it, and the requests it makes can be read here.
  std::shared_ptr<State> state = std::make_shared<State>();

  // Echoes the id of the posted request, without which the answer would not match the question.
  // Another `uid` names the channel of a different user.
  static Answer accepted(const nlohmann::json& body, const QString& uid = kUid) {
    nlohmann::json answer{{"requestId", body.at("request_id")},
                          {"channel", ("assistant." + uid).toStdString()},
                          {"status", "queued"}};
    return {202, QByteArray::fromStdString(answer.dump())};
  }
  // Without a code the body is an empty object, which gives a refusal that names no reason.
  static Answer rejected(int status, const std::optional<QString>& code) {
    nlohmann::json answer = nlohmann::json::object();
    if (code) answer["error"] = code->toStdString();
    return {status, QByteArray::fromStdString(answer.dump())};
  }

  // Bodies are sent with snake_case keys ("request_id").
  // The next conversation post is answered by `answer`; later ones by the default.
  void next(std::function<Answer(const nlohmann::json&)> answer) {
    state->conversation.push_back(std::move(answer));
  }
  void release() {
    // The list is emptied before anything resumes. A request that is held as a result of the
    // release then waits for the next one and doesn't alter the list during the loop.
    auto held = std::exchange(state->held, {});
    for (const auto& c : held) c.yield(true);
  }

  QList<nlohmann::json> posts() const {
    QList<nlohmann::json> out;
    for (const auto& r : state->requests) {
      if (r.url.path() == u"/api/conversation") out << nlohmann::json::parse(*r.body);
    }
    return out;
  }
  int uploads() const {
    int n = 0;
    // Counts storage uploads, not slot requests; the comparison adds 1 or 0.
    for (const auto& r : state->requests) n += r.url.path() == u"/upload";
    return n;
  }

  Transport transport() const {
    return [s = state](HTTPRequest request) -> QCoro::Task<TransportResult> {
      // The request is recorded and its answer chosen on arrival, before any hold. Scripted
      // answers are therefore used in the order of the posts, whatever the order of release.
      s->requests.append(request);
      Answer answer = route(*s, request);
      if (answer.hold) {
        // Each held request waits on its own stream until `release()` sends it a value.
        auto [gate, open] = AsyncStream<bool>::make();
        s->held.append(open);
        auto waiting = gate.next();
        co_await std::move(waiting);
      }
      HTTPResponse response;
      response.status = answer.status;
      response.url = request.url;
      TransportResult result = TransportReply{answer.body, response};
      co_return result;
    };
  }

 private:
  static Answer route(State& s, const HTTPRequest& request) {
    const QString path = request.url.path();
    if (path == u"/api/conversation") {
      const auto body = nlohmann::json::parse(*request.body);
      if (s.conversation.empty()) return accepted(body);
      // The answer is taken off the queue before it runs, so it may itself call `next()` without
      // disturbing the entry in use.
      auto answer = std::move(s.conversation.front());
      s.conversation.pop_front();
      return answer(body);
    }
    if (path == u"/api/ai/images") {
      ++s.slot;
      // The counter is padded to twelve digits, so the first slot gets an id ending in
      // 000000000001 and photos in one test have different ids.
      const QString id =
          QStringLiteral("00000000-0000-4000-8000-%1").arg(s.slot, 12, 10, QChar('0'));
      nlohmann::json slot{{"image_id", id.toStdString()},
                          {"upload_url", "https://storage.test/upload"},
                          {"upload_method", "POST"},
                          {"upload_fields", nlohmann::json::object()},
                          {"expires_at", "2030-01-01T00:00:00Z"}};
      return {201, QByteArray::fromStdString(slot.dump())};
    }
    // Matched by path alone, since requests to the storage host come through the same transport.
    if (path == u"/upload") return {204, {}};
    return {404, "{}"};
  }
};

class ChatFixture : public ::testing::Test {
 public:
  using Role = AssistantMessageRecord::Role;

  ChatFixture() {
    settings.update([](AppSettings& s) {
      s.setAssistantModel(kModel);
      s.setAiImageConsent(true);
    });
    auth->user = passwordUser(true, kUid);
  }

  // The model's end cancels its tasks; they end once their resumptions have run.
  ~ChatFixture() override {
    chat.reset();
    testing::drainEvents();
  }

  // Stores made here use the same folder, so a second one finds what the first wrote. `failWrites`
  // is read at each write, which lets a test make the disk fail midway and recover again.
  std::shared_ptr<ConversationStore> makeStore() {
    return std::make_shared<ConversationStore>(
        dir.path(),
        ConversationStore::FileIO{
            [this, live = ConversationStore::FileIO::live()](
                const QByteArray& b, const QString& p) { return !failWrites && live.write(b, p); },
            ConversationStore::FileIO::live().read},
        [](const QString&) {});
  }

  // The services read `lines`, `language` and `wallNow` when they are called, so later changes to
  // these fields reach the model. A second call builds a new store and model over the same folder,
  // as after a restart; references to the earlier model end there.
  AssistantChatModel& make() {
    store = makeStore();
    AssistantChatModel::Services services{
        APIClient(QUrl(QStringLiteral("https://backend.test")), backend.transport(),
                  fakeAuth.headers()),
        auth,
        stream,
        store,
        &settings,
        [this] { return lines; },
        [](const QString&) { return std::optional<QList<AssistantContextLine>>{}; },
        [this] { return language; },
        AssistantClock::over(clock),
        [this] { return wallNow; },
        [](QByteArray bytes) -> QCoro::Task<AssistantImagePreparer::Result> {
          // The photo passes through unchanged, so the bytes given to `attach()` are the ones
          // uploaded.
          AssistantImagePreparer::Result prepared = AssistantImagePreparer::Prepared{bytes};
          co_return prepared;
        },
        [this](const QString& line) { logs << line; },
        &strings};
    chat = std::make_unique<AssistantChatModel>(std::move(services));
    return *chat;
  }

  AssistantChatModel& started() {
    make();
    QCoro::waitFor(chat->start());
    return *chat;
  }

  template <typename T>
  static T wait(QCoro::Task<T> task) {
    return QCoro::waitFor(std::move(task));
  }
  static void wait(QCoro::Task<void> task) { QCoro::waitFor(std::move(task)); }
  // Lets the model finish what it started: the store's work and the resumptions it posts.
  void settle() {
    testing::drainEvents();
    // Waiting for a listing gives the store's work time to finish, and draining runs what it
    // posted. That may start more store work, hence several rounds. Before `make()` there is no
    // store and only the events are run.
    for (int i = 0; i < 4 && store; ++i) {
      wait(store->list());
      testing::drainEvents();
    }
  }

  // Puts photos into the tray and waits for their uploads.
  void attach(int count) {
    // The wait compares the whole tray with `count`, so the tray must be empty beforehand and
    // `count` must not exceed its limit.
    QList<QByteArray> images;
    for (int i = 0; i < count; ++i) images << QByteArray("jpeg-") + QByteArray::number(i);
    auto adding = chat->attachments().add(images);
    ASSERT_TRUE(testing::pumpUntil([&] {
      return chat->attachments().items().size() == count && chat->attachments().allUploaded();
    }));
  }

  // Sends the draft and waits until the question is accepted (or failed).
  void ask(const QString& text) {
    chat->setDraft(text);
    wait(chat->send(std::nullopt));
  }

  // Needs a conversation with at least one message, so it is for use after `ask()`.
  const StoredMessage& answer() const { return chat->current().messages.last(); }
  QString requestId() const { return answer().requestId.value_or(QString()); }

  void push(AssistantStreamEvent event) {
    stream->push(std::move(event));
    settle();
  }
  void delta(const QString& accumulated) {
    // `accumulated` is the whole text so far, not just the new piece: "Hel" is followed by
    // "Hello". The field before it is left empty.
    push({AssistantStreamEvent::Delta{requestId(), QString(), accumulated}});
  }
  void done() { push({AssistantStreamEvent::Done{requestId()}}); }

  QList<ConversationSummary> stored() { return wait(store->list()); }

  // Declared first so that the folder is removed last, after the store and the model that use it
  // are gone.
  QTemporaryDir dir;
  InMemoryDefaults defaults;
  SettingsStore settings{defaults, QString::fromLatin1(SettingsStore::kDefaultsKey),
                         QStringLiteral("macos"), QStringList{QStringLiteral("en")}};
  Localizer strings;
  std::shared_ptr<FakeAuthProvider> auth = std::make_shared<FakeAuthProvider>();
  FakeAuth fakeAuth;
  std::shared_ptr<FakeStream> stream = std::make_shared<FakeStream>();
  FakeBackend backend;
  ManualClock clock;
  // Stands still unless a test assigns it, so stored times can be compared exactly. It is separate
  // from `clock`, which drives the model's timeouts.
  std::chrono::system_clock::time_point wallNow =
      std::chrono::system_clock::time_point(std::chrono::milliseconds(1'767'225'600'000));
  QList<AssistantContextLine> lines;
  QString language = QStringLiteral("en");
  bool failWrites = false;
  QStringList logs;
  std::shared_ptr<ConversationStore> store;
  std::unique_ptr<AssistantChatModel> chat;
};

}  // namespace quor::test
