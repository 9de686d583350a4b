// The photo tray against a scripted preparer and a scripted backend: each preparation and each
// HTTP exchange waits until the test answers it, so order, overlap and late answers are visible.

#include "QuorFeatures/assistant/photos/assistant_attachments.h"

#include "QuorFeatures/settings/models/settings_store.h"
#include "core/async/async_stream.h"
#include "core/defaults/user_defaults.h"
#include "tests/api/support/fake_auth.h"
#include "tests/support/event_loop.h"

#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>

#include <QRegularExpression>
#include <QSignalSpy>

#include <deque>
#include <memory>

using namespace std::chrono_literals;

namespace quor {
namespace {

using testing::pumpUntil;
using Prepared = AssistantImagePreparer::Result;
using Uploaded = AssistantAttachment::Uploaded;
using Failed = AssistantAttachment::Failed;
using Uploading = AssistantAttachment::Uploading;

constexpr char kImageA[] = "0F8FAD5B-D9CB-469F-A165-70867728950E";
constexpr char kImageB[] = "7C9E6679-7425-40DE-944B-E07FC1F90AE7";

// A call that returns only when the test answers it, oldest first.
template <typename Input, typename Output>
class Scripted {
 public:
  // The callable shares its state with this object, so a test can read and answer calls made by
  // the code that was given a copy. The captures live in the callable and not in the coroutine's
  // frame, so it has to outlive a call that still waits. `whenDropped` is the result if the stream
  // ends without an answer.
  std::function<QCoro::Task<Output>(Input)> function(Output whenDropped) const {
    auto state = state_;
    return [state, whenDropped](Input input) -> QCoro::Task<Output> {
      // Each call gets its own stream, and its input and reply end are recorded before the first
      // suspension. A call that has begun is therefore already visible in `waiting()` and
      // `inputs()`.
      auto made = AsyncStream<Output>::make();
      auto stream = std::move(made.first);
      state->inputs.append(input);
      state->waiting.push_back(std::move(made.second));
      auto next = stream.next();
      auto answer = co_await std::move(next);
      Output out = answer ? std::move(*answer) : whenDropped;
      co_return out;
    };
  }

  qsizetype waiting() const { return state_->waiting.size(); }
  const QList<Input>& inputs() const { return state_->inputs; }
  // Waits for a call to answer, then answers the oldest one.
  void answer(Output output) const {
    // A failed assertion returns from this function, so a call that doesn't come in time fails the
    // test instead of popping an empty queue.
    ASSERT_TRUE(pumpUntil([&] { return waiting() > 0; }));
    // The entry leaves the queue before the answer is sent, so code resumed by the answer no
    // longer counts this call as waiting.
    auto reply = std::move(state_->waiting.front());
    state_->waiting.pop_front();
    reply.yield(std::move(output));
  }

 private:
  struct State {
    QList<Input> inputs;
    std::deque<typename AsyncStream<Output>::Continuation> waiting;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

TransportReply reply(int status, QByteArray body = {}) {
  TransportReply out;
  out.body = std::move(body);
  out.response.status = status;
  return out;
}

// The upload address is on another host than the API, which lets a test tell the storage request
// from the slot request.
QByteArray slotBody(const char* imageId, const char* expiresAt = "2030-01-01T00:00:00.123Z") {
  return QStringLiteral(R"({"image_id":"%1","upload_url":"https://storage.test/upload",
      "upload_method":"POST","upload_fields":{"key":"k"},"expires_at":"%2"})")
      .arg(QString::fromLatin1(imageId), QString::fromLatin1(expiresAt))
      .toUtf8();
}

// The message is the fixed "m", which the expected `APIError::server` values in the tests repeat.
QByteArray errorBody(const char* code) {
  return QStringLiteral(R"({"error":"%1","message":"m"})").arg(QString::fromLatin1(code)).toUtf8();
}

using UploadResult = APIResult<Uploaded>;

// Runs the upload to its end.
UploadResult finished(QCoro::Task<UploadResult> task) {
  std::optional<UploadResult> out;
  // The task is moved into the parameter of a wrapper coroutine, whose frame keeps it alive while
  // it runs. The result is written through the pointer, so `out` must stay in place until the pump
  // below ends.
  auto store = [](QCoro::Task<UploadResult> running,
                  std::optional<UploadResult>* into) -> QCoro::Task<void> {
    auto value = co_await std::move(running);
    into->emplace(std::move(value));
  };
  auto storing = store(std::move(task), &out);
  EXPECT_TRUE(pumpUntil([&] { return out.has_value(); }));
  // If the wait timed out, this error stands in for the missing result, so the caller gets a value
  // to compare after the recorded failure.
  return out.value_or(std::unexpected(APIError::unauthorized()));
}

// The prefix makes a prepared image differ from its input in content and in length: "one" has 3
// bytes, "jpeg:one" has 8.
QByteArray jpegOf(const QByteArray& image) { return "jpeg:" + image; }

class TrayTest : public ::testing::Test {
 protected:
  TrayTest() {
    // Consent is given up front because without it `add` stops before it prepares anything.
    settings.update([](AppSettings& s) { s.setAiImageConsent(true); });
    tray.setOnAccountFailure([this](const APIError& error) { accountFailures.append(error); });
  }

  // Prepares the oldest waiting image into its JPEG after `took` on the clock.
  void prepareNext(Duration took = 1ms) {
    ASSERT_TRUE(pumpUntil([&] { return preparer.waiting() > 0; }));
    // The clock moves while the preparation is still waiting, so `took` falls inside the time the
    // tray measures.
    clock.advance(took);
    // Answers are given oldest first, so the oldest open call sits right after the answered ones.
    // With 3 inputs and 1 waiting, that is index 2.
    const QByteArray image = preparer.inputs()[preparer.inputs().size() - preparer.waiting()];
    preparer.answer(AssistantImagePreparer::Prepared{jpegOf(image)});
  }
  // Adds the images and prepares them all.
  void addPrepared(const QList<QByteArray>& images) {
    // The free slots are read before `add` runs. Images beyond them are never prepared, and
    // waiting for one would time out: three images for two free slots give two preparations.
    const auto count = std::min<qsizetype>(images.size(), tray.remainingSlots());
    auto adding = tray.add(images);
    for (qsizetype i = 0; i < count; ++i) prepareNext();
    ASSERT_TRUE(pumpUntil([&] { return adding.isReady(); }));
  }
  // The slot request, then the storage upload, of the oldest upload in flight.
  void finishUpload(const char* imageId, const char* expiresAt = "2030-01-01T00:00:00.123Z") {
    // Each answer waits for its own request, so the second one is held back until the upload has
    // moved on from the slot to the storage.
    backend.answer(reply(200, slotBody(imageId, expiresAt)));
    backend.answer(reply(204));
  }
  bool settle(qsizetype items, bool uploaded) {
    // With `uploaded` false only the number of photos is awaited, whatever their state.
    return pumpUntil(
        [&] { return tray.items().size() == items && (!uploaded || tray.allUploaded()); });
  }
  QStringList logLines() const { return log; }

  InMemoryDefaults defaults;
  SettingsStore settings{
      defaults, QStringLiteral("settings.v2"), QStringLiteral("macos"), {QStringLiteral("en")}};
  ManualClock clock;
  Scripted<QByteArray, Prepared> preparer;
  Scripted<HTTPRequest, TransportResult> backend;
  test::FakeAuth auth;
  QStringList log;
  QList<APIError> accountFailures;
  // The tray is declared last because it is built from the members above and its callbacks use
  // them. Members are destroyed in reverse order, so it also goes before them.
  AssistantAttachments tray{
      APIClient(QUrl(QStringLiteral("https://api.test")),
                backend.function(std::unexpected(TransportError{URLError::cancelled})),
                auth.headers()),
      settings, preparer.function(std::unexpected(AssistantImagePrepareError::unreadable)),
      [this](const QString& line) { log.append(line); }, clock};
};

TEST_F(TrayTest, AddsWhatFitsAndUploadsOneAtATimeInOrder) {
  auto adding = tray.add({"one", "two", "three"});
  // The tray holds two, so the third image is turned away at once and the hint shows before any
  // preparation has finished.
  EXPECT_TRUE(tray.showsMaxHint());
  // One preparation at a time: the second starts only after the first.
  testing::drainEvents();
  EXPECT_EQ(preparer.inputs(), QList<QByteArray>({"one"}));
  prepareNext(2'499'999ns);
  prepareNext(2'500'000ns);
  ASSERT_TRUE(pumpUntil([&] { return adding.isReady(); }));
  EXPECT_EQ(preparer.inputs(), QList<QByteArray>({"one", "two"}));
  // The slower preparation took exactly 2.5 ms and is reported as 3, so cutting off the fraction
  // would give 2 and fail.
  EXPECT_EQ(tray.slowestPrepareMilliseconds(), 3);

  ASSERT_EQ(tray.items().size(), 2);
  // Upper case, no braces, a 4 for the version and 8, 9, A or B for the variant. The default text
  // of a `QUuid` has braces and lower-case digits and would not match.
  static const QRegularExpression uuid(
      QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}$"));
  for (const auto& photo : tray.items()) {
    EXPECT_TRUE(uuid.match(photo.id).hasMatch()) << photo.id.toStdString();
    EXPECT_EQ(photo.state, AssistantAttachment::State(Uploading{}));
  }
  EXPECT_EQ(tray.items()[0].jpeg, "jpeg:one");
  EXPECT_EQ(tray.items()[1].jpeg, "jpeg:two");
  EXPECT_EQ(tray.remainingSlots(), 0);

  // The first photo's slot request is the only exchange in flight.
  ASSERT_TRUE(pumpUntil([&] { return backend.waiting() == 1; }));
  // Events are drained once more so that a second upload, if one were started in parallel, would
  // have time to show up in the count.
  testing::drainEvents();
  EXPECT_EQ(backend.waiting(), 1);
  EXPECT_EQ(backend.inputs()[0].url.path(), u"/api/ai/images");
  // The size is that of the prepared JPEG, "jpeg:one", and not the 3 bytes passed to `add`.
  EXPECT_EQ(Json::parse(backend.inputs()[0].body->toStdString()).at("size_bytes"), 8);
  finishUpload(kImageA);
  ASSERT_TRUE(pumpUntil([&] { return tray.items()[0].as<Uploaded>() != nullptr; }));
  // The expiry is kept in milliseconds since the epoch, and the .123 of the reply survives as the
  // last three digits.
  EXPECT_EQ(tray.items()[0].state,
            AssistantAttachment::State(Uploaded{kImageA, 1'893'456'000'123}));
  EXPECT_FALSE(tray.allUploaded());

  // One o'clock at an offset of +01:00 is midnight UTC, so the expected value equals the first
  // photo's without its 123 ms. This covers both an offset other than Z and a time without a
  // fraction.
  finishUpload(kImageB, "2030-01-01T01:00:00+01:00");
  ASSERT_TRUE(settle(2, true));
  EXPECT_EQ(tray.items()[1].state,
            AssistantAttachment::State(Uploaded{kImageB, 1'893'456'000'000}));
  // Two photos with two exchanges each. Because they run one after the other, index 1 is the first
  // photo's storage upload.
  EXPECT_EQ(backend.inputs().size(), 4);
  EXPECT_EQ(backend.inputs()[1].url.host(), u"storage.test");
  EXPECT_EQ(logLines(), QStringList({"assistant.image_upload_ok", "assistant.image_upload_ok"}));
}

TEST_F(TrayTest, AddGatesAndLimits) {
  // Without consent (absent or false) only the log line is written.
  for (const std::optional<bool> consent : {std::optional<bool>{}, std::optional<bool>{false}}) {
    // The stored field is set directly so that "never asked" and "refused" can both be tried.
    settings.update([&](AppSettings& s) { s.aiImageConsentStored = consent; });
    // The hint is raised first to show that a blocked `add` leaves it alone.
    tray.showMaxHint();
    auto adding = tray.add({"x"});
    EXPECT_TRUE(adding.isReady());
    EXPECT_TRUE(tray.showsMaxHint());
    EXPECT_TRUE(tray.items().isEmpty());
  }
  EXPECT_EQ(logLines(), QStringList({"assistant.image_blocked_no_consent",
                                     "assistant.image_blocked_no_consent"}));
  EXPECT_TRUE(preparer.inputs().isEmpty());
  settings.update([](AppSettings& s) { s.setAiImageConsent(true); });

  // A full tray prepares nothing; an empty list only clears the note.
  addPrepared({"a", "b"});
  tray.clearNotes();
  auto nothing = tray.add({});
  EXPECT_TRUE(nothing.isReady());
  EXPECT_FALSE(tray.showsMaxHint());
  auto full = tray.add({"c"});
  EXPECT_TRUE(full.isReady());
  EXPECT_TRUE(tray.showsMaxHint());
  // Still the two from the filled tray: "c" was refused before any preparation.
  EXPECT_EQ(preparer.inputs().size(), 2);
}

TEST_F(TrayTest, PrepareFailureSkipsThatImageOnly) {
  auto adding = tray.add({"broken", "fine"});
  // The tray maps this preparation error to the `invalid` note, and the next image is prepared as
  // usual.
  preparer.answer(std::unexpected(AssistantImagePrepareError::tooLarge));
  prepareNext();
  ASSERT_TRUE(pumpUntil([&] { return adding.isReady(); }));
  ASSERT_EQ(tray.items().size(), 1);
  EXPECT_EQ(tray.items()[0].jpeg, "jpeg:fine");
  EXPECT_EQ(tray.note(), AssistantImageFailure::invalid);
}

TEST_F(TrayTest, AccountChangeDuringPrepareAddsNothing) {
  auto adding = tray.add({"one", "two"});
  ASSERT_TRUE(pumpUntil([&] { return preparer.waiting() == 1; }));
  // "one" is being prepared at this moment. Its JPEG arrives after the change and is thrown away,
  // and the rest of the list is given up, so "two" never reaches the preparer.
  tray.accountChanged();
  prepareNext();
  ASSERT_TRUE(pumpUntil([&] { return adding.isReady(); }));
  EXPECT_TRUE(tray.items().isEmpty());
  EXPECT_EQ(preparer.inputs().size(), 1);
  EXPECT_EQ(backend.inputs().size(), 0);
}

TEST_F(TrayTest, OverlappingAddsNeverOverfillTheTray) {
  auto first = tray.add({"a", "b"});
  // Nothing has entered the tray yet, so this call still finds room and all three images are
  // prepared. The limit has to be checked again after the preparation; that check turns the third
  // photo away and raises the hint.
  auto second = tray.add({"c"});
  for (int i = 0; i < 3; ++i) prepareNext();
  ASSERT_TRUE(pumpUntil([&] { return first.isReady() && second.isReady(); }));
  EXPECT_EQ(tray.items().size(), 2);
  EXPECT_TRUE(tray.showsMaxHint());
}

TEST_F(TrayTest, UploadFailuresByReason) {
  struct Row {
    const char* name;
    bool atStorage;  // the slot is handed out, then the storage refuses
    TransportResult answer;
    std::optional<AssistantImageFailure> stays;  // the photo stays, failed with this
    std::optional<AssistantImageFailure> note;
    bool unavailable;
    const char* logLine;
  };
  using F = AssistantImageFailure;
  // The two 503 rows differ in the error code alone. `IMAGE_STORAGE_UNAVAILABLE` drops the photo
  // and blocks the tray, while another code leaves the photo in place as failed, where it can be
  // retried. A refused photo is dropped as well, since its note is `invalid`, but the tray stays
  // open.
  const Row rows[] = {
      {"storage down",
       false,
       reply(503, errorBody("IMAGE_STORAGE_UNAVAILABLE")),
       {},
       F::storageUnavailable,
       true,
       "assistant.image_upload_failed storageUnavailable"},
      {"other 503", false, reply(503, errorBody("BUSY")), F::network, F::network, false,
       "assistant.image_upload_failed network"},
      {"refused photo",
       false,
       reply(422, errorBody("BAD")),
       {},
       F::invalid,
       false,
       "assistant.image_upload_failed invalid"},
      {"slow down", false, reply(429, errorBody("LIMIT")), F::rateLimited, F::rateLimited, false,
       "assistant.image_upload_failed rateLimited"},
      {"offline", false, std::unexpected(TransportError{URLError::notConnectedToInternet}),
       F::network, F::network, false, "assistant.image_upload_failed network"},
      {"storage refuses", true, reply(403, "<Error/>"), F::network, F::network, false,
       "assistant.image_upload_failed network"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // This clears the photos, the note and the unavailable state left by the row before; without
    // it the row after "storage down" could add nothing.
    tray.accountChanged();
    log.clear();
    addPrepared({"a"});
    // The slot is granted first here, so the row's own answer goes to the storage request instead.
    if (row.atStorage) backend.answer(reply(200, slotBody(kImageA)));
    backend.answer(row.answer);
    // The log line marks the end of the upload. The state can't serve for that, because some rows
    // keep the photo and others drop it.
    ASSERT_TRUE(pumpUntil([&] { return log.size() == 1; }));
    EXPECT_EQ(log[0], row.logLine);
    EXPECT_EQ(tray.note(), row.note);
    EXPECT_EQ(tray.photosUnavailable(), row.unavailable);
    if (row.stays) {
      ASSERT_EQ(tray.items().size(), 1);
      EXPECT_EQ(tray.items()[0].state, AssistantAttachment::State(Failed{*row.stays}));
    } else {
      EXPECT_TRUE(tray.items().isEmpty());
    }
  }
  // While the storage is unavailable nothing is added, without a log line.
  tray.accountChanged();
  addPrepared({"a"});
  backend.answer(reply(503, errorBody("IMAGE_STORAGE_UNAVAILABLE")));
  ASSERT_TRUE(pumpUntil([&] { return tray.photosUnavailable(); }));
  log.clear();
  auto blocked = tray.add({"b"});
  EXPECT_TRUE(blocked.isReady());
  EXPECT_TRUE(tray.items().isEmpty());
  EXPECT_TRUE(log.isEmpty());
  tray.screenLeft();
  EXPECT_FALSE(tray.photosUnavailable());
  EXPECT_EQ(tray.note(), std::nullopt);
  // This includes the 403 that came from the storage: a refusal there counts as a network failure,
  // while a 403 from the API is an account failure, as the next test shows.
  EXPECT_TRUE(accountFailures.isEmpty());
}

TEST_F(TrayTest, AccountFailureDropsThePhotoAndReportsOnce) {
  addPrepared({"a"});
  backend.answer(reply(403, errorBody("FORBIDDEN")));
  ASSERT_TRUE(pumpUntil([&] { return !accountFailures.isEmpty(); }));
  // A second report would arrive with later events, so they are run before the list is compared.
  testing::drainEvents();
  EXPECT_EQ(accountFailures, QList<APIError>({APIError::server(403, "FORBIDDEN", "m")}));
  EXPECT_TRUE(tray.items().isEmpty());
  EXPECT_EQ(tray.note(), std::nullopt);
  EXPECT_EQ(logLines(), QStringList({"assistant.image_upload_failed auth"}));
}

TEST_F(TrayTest, RetryUploadsAFailedPhotoAgainBehindTheQueue) {
  addPrepared({"a", "b"});
  backend.answer(reply(429, errorBody("LIMIT")));
  ASSERT_TRUE(pumpUntil([&] { return tray.items()[0].as<Failed>() != nullptr; }));
  const QString failed = tray.items()[0].id;
  const QString other = tray.items()[1].id;

  tray.retry(other);  // still uploading: nothing happens
  EXPECT_EQ(tray.items()[1].state, AssistantAttachment::State(Uploading{}));
  tray.retry(failed);
  EXPECT_EQ(tray.items()[0].state, AssistantAttachment::State(Uploading{}));
  EXPECT_EQ(tray.note(), std::nullopt);

  // The second photo's upload was started first, so it goes first.
  finishUpload(kImageB);
  finishUpload(kImageA);
  ASSERT_TRUE(settle(2, true));
  EXPECT_EQ(tray.items()[0].as<Uploaded>()->remoteId, kImageA);
  EXPECT_EQ(tray.items()[1].as<Uploaded>()->remoteId, kImageB);
  const auto before = tray.items();
  tray.retry(failed);  // uploaded: nothing happens
  EXPECT_EQ(tray.items(), before);
  // Gives an upload wrongly started by the last `retry` the chance to reach the backend.
  testing::drainEvents();
  EXPECT_EQ(backend.waiting(), 0);
}

TEST_F(TrayTest, RemoveAndTheNote) {
  // An unknown id only hides the hint.
  tray.showMaxHint();
  tray.remove(QStringLiteral("missing"));
  EXPECT_FALSE(tray.showsMaxHint());

  addPrepared({"a", "b"});
  backend.answer(reply(429, errorBody("LIMIT")));
  backend.answer(std::unexpected(TransportError{URLError::timedOut}));
  ASSERT_TRUE(pumpUntil([&] { return tray.items()[1].as<Failed>() != nullptr; }));
  // Both photos failed, the first with `rateLimited` and the second with `network`; the note holds
  // the later reason.
  EXPECT_EQ(tray.note(), AssistantImageFailure::network);
  // One of two failed photos: the note stays; the last one: it goes.
  tray.remove(tray.items()[0].id);
  EXPECT_EQ(tray.note(), AssistantImageFailure::network);
  tray.remove(tray.items()[0].id);
  EXPECT_EQ(tray.note(), std::nullopt);

  // Removing an uploading photo leaves the note as it was.
  tray.accountChanged();
  addPrepared({"c", "d"});
  // The refused photo "c" leaves the tray by itself, so the one item left is "d", which is still
  // uploading.
  backend.answer(reply(422, errorBody("BAD")));
  ASSERT_TRUE(pumpUntil([&] { return tray.note().has_value(); }));
  ASSERT_EQ(tray.items().size(), 1);
  tray.remove(tray.items()[0].id);
  EXPECT_EQ(tray.note(), AssistantImageFailure::invalid);
  EXPECT_TRUE(tray.items().isEmpty());
}

TEST_F(TrayTest, LateUploadsChangeNothing) {
  // The photo leaves the tray while its slot request is in flight: removed, taken or reset.
  enum class Leave { remove, takeAll, accountChanged };
  for (const Leave leave : {Leave::remove, Leave::takeAll, Leave::accountChanged}) {
    SCOPED_TRACE(int(leave));
    tray.accountChanged();
    addPrepared({"a"});
    ASSERT_TRUE(pumpUntil([&] { return backend.waiting() == 1; }));
    // Emptied once the request is in flight, so a line found later can only come from the
    // departure or the late answer.
    log.clear();
    if (leave == Leave::remove) tray.remove(tray.items()[0].id);
    if (leave == Leave::takeAll) {
      EXPECT_EQ(tray.takeAll().size(), 1);
    }
    if (leave == Leave::accountChanged) tray.accountChanged();
    EXPECT_TRUE(tray.items().isEmpty());
    // The spy starts after the photo has left, so the signal for the departure itself isn't
    // counted.
    QSignalSpy changes(&tray, &AssistantAttachments::itemsChanged);
    // The running upload still goes through both exchanges although its photo is gone, so both
    // answers are needed; what must not happen is a change to the tray.
    finishUpload(kImageA);
    testing::drainEvents();
    EXPECT_EQ(changes.count(), 0);
    EXPECT_TRUE(log.isEmpty());
  }
  // A queued upload that is cancelled never reaches the backend.
  for (const bool takeAll : {false, true}) {
    tray.accountChanged();
    addPrepared({"a", "b"});
    if (takeAll) {
      EXPECT_EQ(tray.takeAll().size(), 2);
    } else {
      tray.remove(tray.items()[1].id);
    }
    // The first upload has to end before the queue could move on, so only now would the second
    // photo's request appear if it had not been cancelled.
    finishUpload(kImageA);
    testing::drainEvents();
    EXPECT_EQ(backend.waiting(), 0);
  }
}

TEST_F(TrayTest, RestorePutsTheSentPhotosFirst) {
  addPrepared({"a", "b"});
  finishUpload(kImageA);
  finishUpload(kImageB);
  ASSERT_TRUE(settle(2, true));
  const QList<AssistantAttachment> sent = tray.takeAll();
  EXPECT_EQ(tray.remainingSlots(), 2);

  // Photos added while the send was out: one uploading, one queued behind it.
  addPrepared({"x", "y"});
  ASSERT_TRUE(pumpUntil([&] { return backend.waiting() == 1; }));
  tray.restore(sent);
  // The returned photos fill both slots, so "x" and "y" have to go, which is why the hint shows.
  // The comparison includes the state: the photos come back as uploaded and aren't sent again.
  EXPECT_EQ(tray.items(), sent);
  EXPECT_TRUE(tray.showsMaxHint());
  // Both dropped uploads were cancelled: the late answer changes nothing and the queued one
  // never reaches the backend.
  finishUpload(kImageA);
  testing::drainEvents();
  EXPECT_EQ(tray.items(), sent);
  EXPECT_EQ(backend.waiting(), 0);

  // Photos already in the tray are not doubled.
  tray.clearNotes();
  tray.restore({sent[1]});
  EXPECT_EQ(tray.items(), sent);
  // Nothing was turned away this time, as the photo was already there, so the hint stays off.
  EXPECT_FALSE(tray.showsMaxHint());
}

TEST_F(TrayTest, ObserversHearOnlyOfChanges) {
  QSignalSpy items(&tray, &AssistantAttachments::itemsChanged);
  QSignalSpy note(&tray, &AssistantAttachments::noteChanged);
  QSignalSpy hint(&tray, &AssistantAttachments::showsMaxHintChanged);
  QSignalSpy account(&tray, &AssistantAttachments::onAccountFailureChanged);
  // These calls meet an empty tray without notes, so they have nothing to change and must stay
  // silent. Of the two `showMaxHint` calls, the first alone changes something.
  tray.clearNotes();
  tray.screenLeft();
  tray.accountChanged();
  EXPECT_TRUE(tray.takeAll().isEmpty());
  tray.showMaxHint();
  tray.showMaxHint();
  EXPECT_EQ(items.count() + note.count(), 0);
  EXPECT_EQ(hint.count(), 1);

  addPrepared({"a"});
  EXPECT_EQ(items.count(), 1);  // appended
  finishUpload(kImageA);
  ASSERT_TRUE(settle(1, true));
  EXPECT_EQ(items.count(), 2);  // its state changed

  tray.setOnAccountFailure([](const APIError&) {});
  tray.setOnAccountFailure([](const APIError&) {});
  // Each assignment signals, even though both callbacks do the same; there is no check for an
  // unchanged value here.
  EXPECT_EQ(account.count(), 2);
}

// Calls `uploadImage` without a tray, which shows the raw `APIError` that the tray turns into
// notes and states.
TEST(UploadImage, SlotThenUploadAndTheirErrors) {
  Scripted<HTTPRequest, TransportResult> backend;
  test::FakeAuth auth;
  const APIClient api(QUrl(QStringLiteral("https://api.test")),
                      backend.function(std::unexpected(TransportError{URLError::cancelled})),
                      auth.headers());

  auto uploading = uploadImage(api, "12345");
  backend.answer(reply(200, slotBody(kImageA, "1970-01-01T00:00:01.5Z")));
  backend.answer(reply(204));
  auto result = finished(std::move(uploading));
  ASSERT_TRUE(result);
  // One and a half seconds after the epoch, in milliseconds.
  EXPECT_EQ(*result, (Uploaded{kImageA, 1500}));
  EXPECT_EQ(Json::parse(backend.inputs()[0].body->toStdString()).at("size_bytes"), 5);
  // In a multipart body a blank line ends the headers of a part and a line break precedes the next
  // boundary, so this finds the image bytes unaltered between the two.
  EXPECT_TRUE(backend.inputs()[1].body->contains("\r\n\r\n12345\r\n"));

  auto refusedSlot = uploadImage(api, "12345");
  backend.answer(reply(429, errorBody("LIMIT")));
  auto refused = finished(std::move(refusedSlot));
  EXPECT_EQ(refused.error(), APIError::server(429, "LIMIT", "m"));
  // Two requests from the first upload and one from this: after a refused slot nothing is sent to
  // the storage.
  EXPECT_EQ(backend.inputs().size(), 3);

  auto refusedUpload = uploadImage(api, "12345");
  backend.answer(reply(200, slotBody(kImageA)));
  backend.answer(reply(500));
  auto failed = finished(std::move(refusedUpload));
  // The storage reply has no JSON body to read a code from, so the upload supplies its own code,
  // keeps the status and leaves the message empty.
  EXPECT_EQ(failed.error(), APIError::server(500, "STORAGE_UPLOAD_FAILED", {}));
}

}  // namespace
}  // namespace quor
