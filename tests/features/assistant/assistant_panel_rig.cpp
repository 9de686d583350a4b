/*
 * Builds the real assistant panel, chat and account models over scripted collaborators and drives
 * them on behalf of QML tests. reset() assembles a whole new set and announces it before the
 * previous set is let go. Methods that start model work wait for its coroutine and then run the
 * event loop through settle(), so a test finds the outcome in place on return. ask() picks up the
 * id of the question just sent, which delta() and done() need to address its answer. Write
 * failures and the account reply are read from members at call time, so they steer models that
 * already exist.
 */
#include "tests/features/assistant/assistant_panel_rig.h"

#include <QDateTime>
#include <QUuid>
#include <QVariantMap>

#include <utility>

namespace quor::testing {

namespace {

// Goes with status 409 in schedulesDeletion(true); the account transport hands back whatever
// status and body are set, so the pair has to stay matched.
const QByteArray kPendingRefusal =
    R"({"error":"ACCOUNT_DELETION_PENDING","message":"no","deletion_scheduled_at":"2027-02-01T00:00:00Z"})";

// Noon on 15 June 2026, UTC: the chat's wall clock.
const std::chrono::system_clock::time_point kNoon{std::chrono::milliseconds(1'781'524'800'000)};

StoredConversation conversationFrom(const QVariantMap& map) {
  StoredConversation conversation;
  conversation.id = map.value(QStringLiteral("id")).toString();
  conversation.title = map.value(QStringLiteral("title")).toString();
  // Two fallbacks with different jobs: the map's default covers a missing key, value_or a string
  // that names no kind.
  conversation.kind = fromString<ConversationKind>(
                          map.value(QStringLiteral("kind"), QStringLiteral("chat")).toString())
                          .value_or(ConversationKind::chat);
  conversation.updatedAt = map.value(QStringLiteral("updatedAt"), 0).toLongLong();
  // Read after updatedAt because that is its default: a map with only updatedAt 5000 gets
  // createdAt 5000 too.
  conversation.createdAt =
      map.value(QStringLiteral("createdAt"), QVariant::fromValue(conversation.updatedAt))
          .toLongLong();
  for (const QVariant& item : map.value(QStringLiteral("messages")).toList()) {
    const QVariantMap m = item.toMap();
    StoredMessage message;
    // A message without an id gets a random one, so two such messages stay distinct.
    message.id = m.value(QStringLiteral("id"), QUuid::createUuid().toString(QUuid::WithoutBraces))
                     .toString();
    // Anything but exactly "assistant", a missing role included, makes a user message.
    message.role = m.value(QStringLiteral("role")).toString() == QLatin1String("assistant")
                       ? AssistantMessageRecord::Role::assistant
                       : AssistantMessageRecord::Role::user;
    message.text = m.value(QStringLiteral("text")).toString();
    message.status = fromString<StoredMessageStatus>(
                         m.value(QStringLiteral("status"), QStringLiteral("complete")).toString())
                         .value_or(StoredMessageStatus::complete);
    // The messages of one conversation share this one time, so only their place in the list tells
    // their order.
    message.createdAt = conversation.updatedAt;
    conversation.messages.append(message);
  }
  return conversation;
}

}  // namespace

// Keeps a reference to `strings`, which must outlive the rig. The lookup is stored before reset()
// runs, as each reset copies it into a new panel.
AssistantPanelRig::AssistantPanelRig(const Localizer& strings, FastActionLookup fastAction)
    : strings_(strings), fastAction_(std::move(fastAction)) {
  reset();
}

AssistantPanelRig::~AssistantPanelRig() { drop(); }

// The panel goes first since it holds plain pointers to the chat and account models. The store is
// released only after the cancelled tasks have run out.
void AssistantPanelRig::drop() {
  // The models' ends cancel their tasks; they end once their resumptions have run.
  panel_.reset();
  account_.reset();
  chat_.reset();
  drainEvents();
  store_.reset();
}

void AssistantPanelRig::reset(const QVariantList& stored, bool signedIn, bool started) {
  // The old set stays alive in locals while the members are refilled, because views may still be
  // bound to it until modelsChanged is emitted.
  auto previousPanel = std::move(panel_);
  auto previousAccount = std::move(account_);
  auto previousChat = std::move(chat_);
  auto previousStore = std::move(store_);
  auto previousDir = std::move(dir_);
  auto previousSettings = std::move(settings_);
  auto previousDefaults = std::move(defaults_);

  dir_ = std::make_unique<QTemporaryDir>();
  defaults_ = std::make_unique<InMemoryDefaults>();
  settings_ =
      std::make_unique<SettingsStore>(*defaults_, QString::fromLatin1(SettingsStore::kDefaultsKey),
                                      QStringLiteral("macos"), QStringList{QStringLiteral("en")});
  settings_->update([](AppSettings& s) {
    s.setAssistantModel(test::kModel);
    s.setAiImageConsent(true);
  });
  auth_ = std::make_shared<test::FakeAuthProvider>();
  if (signedIn) auth_->user = test::passwordUser(true, test::kUid);
  stream_ = std::make_shared<test::FakeStream>();
  // Replaced before the chat model takes its transport, so refusals queued for an earlier set do
  // not carry over.
  backend_ = test::FakeBackend();
  meStatus_ = 200;
  meBody_ = "{}";

  // Cleared before the seeding below: a flag left true by an earlier test would make those saves
  // fail.
  failWrites_ = false;
  store_ = std::make_shared<ConversationStore>(
      dir_->path(),
      ConversationStore::FileIO{
          [this, live = ConversationStore::FileIO::live()](const QByteArray& b, const QString& p) {
            // With the flag set, && stops before the real write, so the disk is untouched and the
            // store is told false.
            return !failWrites_ && live.write(b, p);
          },
          ConversationStore::FileIO::live().read},
      [](const QString&) {});
  if (!stored.isEmpty()) {
    // Seeded under the same user id the fake sign-in uses, then closed again, so the models begin
    // with a store that is not open, as they do with an empty list.
    QCoro::waitFor(store_->open(test::kUid));
    for (const QVariant& item : stored)
      (void)QCoro::waitFor(store_->save(conversationFrom(item.toMap())));
    QCoro::waitFor(store_->close());
  }

  chat_ = std::make_unique<AssistantChatModel>(AssistantChatModel::Services{
      APIClient(QUrl(QStringLiteral("https://backend.test")), backend_.transport(),
                fakeAuth_.headers()),
      auth_, stream_, store_, settings_.get(), [] { return QList<AssistantContextLine>{}; },
      [](const QString&) { return std::optional<QList<AssistantContextLine>>{}; },
      [] { return QStringLiteral("en"); }, AssistantClock::over(clock_), [] { return kNoon; },
      [](QByteArray bytes) -> QCoro::Task<AssistantImagePreparer::Result> {
        // Hands the bytes back unchanged as a prepared image, so a test needs no real picture.
        AssistantImagePreparer::Result prepared = AssistantImagePreparer::Prepared{bytes};
        co_return prepared;
      },
      [](const QString&) {}, &strings_});
  account_ = std::make_unique<AccountModel>(
      AccountServices{auth_,
                      APIClient(
                          QUrl(QStringLiteral("https://backend.test")),
                          [this](HTTPRequest request) -> QCoro::Task<TransportResult> {
                            // Status and body are read when the request runs, so
                            // schedulesDeletion() changes the answer for the account model already
                            // built.
                            HTTPResponse response;
                            response.status = meStatus_;
                            response.url = request.url;
                            TransportResult result = TransportReply{meBody_, response};
                            co_return result;
                          },
                          fakeAuth_.headers()),
                      nullptr,
                      {}},
      nullptr, [] { return QStringLiteral("UTC"); });
  // Built last, as it takes plain pointers to the chat model, the account model and the settings.
  panel_ = std::make_unique<AssistantPanelModel>(AssistantPanelModel::Services{
      chat_.get(),
      {[] { return std::optional<SessionRequest>{}; },
       [](const QUuid&) { return std::optional<QDateTime>{}; }},
      account_.get(),
      settings_.get(),
      stream_,
      [] { return QStringLiteral("en"); },
      [] { return kNoon; },
      [](const QString& text) { return AssistantMarkdown::blocks(text); },
      fastAction_,
      &strings_});
  if (started) QCoro::waitFor(panel_->start());
  settle();
  // Emitted once the new set has settled and while the old one still exists, so views can rebind
  // before the old models are destroyed just below.
  emit modelsChanged();

  previousPanel.reset();
  previousAccount.reset();
  previousChat.reset();
  drainEvents();
}

void AssistantPanelRig::setSavedModel(const QString& model) {
  settings_->update([&](AppSettings& s) {
    // An empty name is stored as no model at all, not as a model with an empty name.
    s.setAssistantModel(model.isEmpty() ? std::nullopt : std::optional<QString>(model));
  });
  settle();
}

void AssistantPanelRig::open(const QString& id) {
  QCoro::waitFor(panel_->open(id));
  settle();
}

void AssistantPanelRig::ask(const QString& text) {
  chat_->setDraft(text);
  QCoro::waitFor(panel_->send());
  settle();
  // The id comes from the last message after sending. With no messages, or none on that message,
  // it is empty, and later pushes carry the empty id.
  const QList<StoredMessage>& messages = chat_->current().messages;
  requestId_ = messages.isEmpty() ? QString() : messages.last().requestId.value_or(QString());
}

void AssistantPanelRig::delta(const QString& accumulated) {
  // Each push replaces the text so far: "He" is followed by "Hello", not by "llo".
  stream_->push({AssistantStreamEvent::Delta{requestId_, QString(), accumulated}});
  settle();
}

void AssistantPanelRig::done() {
  stream_->push({AssistantStreamEvent::Done{requestId_}});
  settle();
}

void AssistantPanelRig::refuseNext(int count) {
  for (int i = 0; i < count; ++i) {
    // Queues one refusal per question: a count of 2 queues two, and zero or less queues none.
    backend_.next(
        [](const nlohmann::json&) { return test::FakeBackend::rejected(500, std::nullopt); });
  }
}

int AssistantPanelRig::posts() const { return static_cast<int>(backend_.posts().size()); }

void AssistantPanelRig::setFocus(const QVariant& line) {
  const QVariantMap map = line.toMap();
  // Null or undefined from QML converts to an empty map, which clears the focus.
  if (map.isEmpty()) {
    panel_->setFocus(std::nullopt);
    return;
  }
  AssistantFocus focus;
  focus.segmentID = QUuid::fromString(map.value(QStringLiteral("segmentID")).toString());
  focus.original = map.value(QStringLiteral("original")).toString();
  const QVariant time = map.value(QStringLiteral("time"));
  if (time.isValid() && !time.isNull()) focus.time = time.toDateTime();
  panel_->setFocus(focus);
}

void AssistantPanelRig::schedulesDeletion(bool scheduled) {
  // Status and body are both in place before refresh() sends the request that reads them.
  meStatus_ = scheduled ? 409 : 200;
  meBody_ = scheduled ? kPendingRefusal : QByteArray("{}");
  QCoro::waitFor(account_->refresh());
  settle();
}

void AssistantPanelRig::settle() {
  drainEvents();
  // A task resumed by one drain may ask the store for more, so each round waits for a store answer
  // and runs what that released. Four rounds bound the wait; without a store only the first drain
  // runs.
  for (int i = 0; i < 4 && store_; ++i) {
    QCoro::waitFor(store_->list());
    drainEvents();
  }
}

}  // namespace quor::testing
