// How a question fails and is undone, the second attempt with freshly uploaded photos, and the
// photos of a question once it is accepted.

#include "tests/features/assistant/assistant_chat_model_fixture.h"

#include "QuorFeatures/assistant/models/assistant_send_plan.h"
#include "QuorFeatures/assistant/rules/assistant_policy.h"
#include "core/assistant/image_plan.h"

namespace quor::test {
namespace {

using ChatSend = ChatFixture;

// Keeps the order of the list, so two results are equal only when the same photos stand in the
// same order.
QStringList photoIds(const QList<AssistantAttachment>& photos) {
  QStringList ids;
  for (const auto& p : photos) ids << p.id;
  return ids;
}

// The channel is subscribed before anything is posted. A refusal there therefore leaves the
// backend without a post, and both halves of the question go back to where the user had them: the
// text to the draft, the photos to the attachments.
TEST_F(ChatSend, AQuestionWhoseChannelFailsIsTakenBackWithItsPhotos) {
  auto& chat = started();
  attach(2);
  // Taken before the send, so the check further down shows that the very same photos come back in
  // the same order, not merely two photos.
  const QStringList photos = photoIds(chat.attachments().items());
  stream->subscribeFailure = AssistantStreamFailure::channelUnavailable;
  // The text is trimmed on its way: the draft that returns is "About these" without the outer
  // spaces, not the string as typed.
  ask(QStringLiteral("  About these  "));

  EXPECT_TRUE(chat.current().messages.isEmpty());
  EXPECT_EQ(chat.current().title, QStringLiteral("About these"));  // a given title stays
  EXPECT_EQ(chat.draft(), QStringLiteral("About these"));
  EXPECT_EQ(photoIds(chat.attachments().items()), photos);
  EXPECT_TRUE(chat.pendingPhotoIds().isEmpty());
  EXPECT_EQ(chat.lastFailure(), AssistantChatFailure::channelUnavailable());
  EXPECT_EQ(logs.last(), QStringLiteral("assistant_error channelUnavailable"));
  EXPECT_FALSE(chat.streamingConversationID().has_value());
  EXPECT_TRUE(chat.canSendDraft());
  EXPECT_TRUE(backend.posts().isEmpty());
  // Checked only after settling, so that an empty store means nothing was written rather than that
  // a write is still under way.
  settle();
  EXPECT_TRUE(stored().isEmpty());
}

// All cases run on one chat, one after another. Each failure has to leave the chat empty and ready
// to send, or the next case would start from the remains of the last one.
TEST_F(ChatSend, ARefusedOrMismatchedAnswerUndoesTheQuestionWithItsFailure) {
  struct Case {
    const char* name;
    // Receives the posted body, so that a case can accept exactly what was asked or answer with
    // one detail changed.
    std::function<FakeBackend::Answer(const nlohmann::json&)> answer;
    AssistantChatFailure failure;
  };
  const QList<Case> cases{
      {"server failing", [](const auto&) { return FakeBackend::rejected(503, std::nullopt); },
       AssistantChatFailure::temporary()},
      {"blocked", [](const auto&) { return FakeBackend::rejected(403, std::nullopt); },
       AssistantChatFailure::accountBlocked()},
      {"422 without a photo code",
       [](const auto&) { return FakeBackend::rejected(422, QStringLiteral("OTHER")); },
       AssistantChatFailure::unknown()},
      {"422 photo refused",
       [](const auto&) { return FakeBackend::rejected(422, QStringLiteral("TOO_MANY_IMAGES")); },
       AssistantChatFailure::image(AssistantImageFailure::cannotSend)},
      {"request id in other letter case",
       [](const nlohmann::json& body) {
         // The id differs from the one asked for in letter case alone, so the comparison of the
         // two has to be exact. One that ignored case would accept this answer.
         auto changed = body;
         changed["request_id"] = QString::fromStdString(body["request_id"]).toLower().toStdString();
         return FakeBackend::accepted(changed);
       },
       AssistantChatFailure::unknown()},
      {"another user's channel",
       [](const nlohmann::json& body) { return FakeBackend::accepted(body, u"uid-2"_qs); },
       AssistantChatFailure::unknown()},
  };
  auto& chat = started();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Posts add up over the cases, so each case counts from its own start: the third begins with 2
    // posts and must end with 3.
    const int posted = backend.posts().size();
    backend.next(c.answer);
    ask(QStringLiteral("Question"));
    EXPECT_EQ(backend.posts().size(), posted + 1);  // no second attempt
    EXPECT_TRUE(chat.current().messages.isEmpty());
    EXPECT_EQ(chat.draft(), QStringLiteral("Question"));
    EXPECT_EQ(chat.lastFailure(), c.failure);
    EXPECT_EQ(logs.last(), u"assistant_error "_qs + AssistantChatModel::failureCode(c.failure));
    EXPECT_TRUE(chat.canSend());
    // A question that was taken back leaves no reply timeout waiting. One left over could later
    // fail a turn that has nothing to do with it.
    EXPECT_EQ(clock.sleeperCount(), 0u);
  }
}

// The refusal of an expired photo is not shown to the user. The photo goes up again and the
// question is posted a second time under a new request id and with the new image id.
TEST_F(ChatSend, AnExpiredPhotoIsUploadedAgainForOneSecondAttempt) {
  auto& chat = started();
  attach(1);
  const QString photo = chat.attachments().items().first().id;
  // Attaching has already uploaded the photo once, so only uploads from here on count as repeated
  // ones.
  const int uploadsBefore = backend.uploads();
  // Only the first post gets a scripted refusal. The second gets the backend's ordinary answer, an
  // acceptance, which is why the chat is streaming at the end.
  backend.next(
      [](const auto&) { return FakeBackend::rejected(422, QStringLiteral("IMAGE_EXPIRED")); });
  ask(QString());  // photos alone

  // An assertion rather than an expectation, because the next lines index both posts.
  ASSERT_EQ(backend.posts().size(), 2);
  const auto first = backend.posts()[0];
  const auto second = backend.posts()[1];
  EXPECT_NE(first["request_id"], second["request_id"]);
  EXPECT_NE(first["image_ids"], second["image_ids"]);
  ASSERT_EQ(second["image_ids"].size(), 1u);
  EXPECT_EQ(backend.uploads(), uploadsBefore + 1);
  // The answer in the chat must carry the id of the second post. Stream events are matched by
  // request id, so with the first id the reply would be ignored and the turn would run into its
  // timeout.
  EXPECT_EQ(requestId(), QString::fromStdString(second["request_id"]));
  // The backend gets a ready-made sentence in the interface language when the user typed nothing,
  // while the conversation gets the short photo title.
  EXPECT_EQ(first["user_message"], AssistantImageTurn::defaultQuestion(u"en"_qs).toStdString());
  EXPECT_EQ(chat.current().title, QStringLiteral("Photo"));
  EXPECT_TRUE(logs.contains(u"assistant.image_reupload"_qs));

  // The question carries the new server id, and its JPEG is kept once accepted.
  const StoredMessage& question = chat.current().messages.first();
  ASSERT_EQ(question.images.size(), 1);
  // The local id outlives the second upload and is the key of the stored JPEG. Only the remote id
  // is replaced.
  EXPECT_EQ(question.images.first().localId, photo);
  EXPECT_EQ(question.images.first().remoteId, QString::fromStdString(second["image_ids"][0]));
  EXPECT_TRUE(chat.pendingPhotoIds().isEmpty());
  EXPECT_TRUE(wait(store->hasImage(chat.current().id, photo)));
  EXPECT_TRUE(chat.streamingConversationID().has_value());
  EXPECT_EQ(logs.last(), QStringLiteral("assistant_send images=1 history_images=0"));
}

// The two refusals carry different codes, yet the second one ends the send: the limit of one
// repeat belongs to the question, not to a particular code. The photo returns to the attachments
// and the user sees the image failure.
TEST_F(ChatSend, APhotoLostTwiceFailsWithoutAThirdPost) {
  auto& chat = started();
  attach(1);
  backend.next(
      [](const auto&) { return FakeBackend::rejected(422, QStringLiteral("IMAGE_EXPIRED")); });
  backend.next(
      [](const auto&) { return FakeBackend::rejected(422, QStringLiteral("IMAGE_NOT_FOUND")); });
  ask(QStringLiteral("Look"));
  EXPECT_EQ(backend.posts().size(), 2);
  EXPECT_EQ(chat.lastFailure(), AssistantChatFailure::image(AssistantImageFailure::cannotSend));
  EXPECT_EQ(logs.last(), QStringLiteral("assistant_error image"));
  EXPECT_TRUE(chat.current().messages.isEmpty());
  EXPECT_EQ(chat.attachments().items().size(), 1);
  EXPECT_TRUE(chat.pendingPhotoIds().isEmpty());
}

// The stream and the response to the post are independent, so a whole answer can arrive before the
// post is accepted. The turn is then already over when the acceptance comes, but the photos still
// have to be kept at that point.
TEST_F(ChatSend, AnAnswerThatEndsBeforeItsAcceptanceStillKeepsTheQuestionsPhotos) {
  auto& chat = started();
  attach(1);
  const QString photo = chat.attachments().items().first().id;
  // The post reaches the backend at once, but its response is kept back until release() is called.
  backend.next([](const nlohmann::json& body) {
    auto answer = FakeBackend::accepted(body);
    answer.hold = true;
    return answer;
  });
  chat.setDraft(QStringLiteral("Look"));
  // Started without waiting: the send cannot finish while its response is held, so waiting here
  // would never end.
  auto sending = chat.send(std::nullopt);
  // The stream events below have to fall between the arrival of the post and its response. A held
  // answer marks the start of that window.
  ASSERT_TRUE(testing::pumpUntil([&] { return !backend.state->held.isEmpty(); }));
  delta(QStringLiteral("A cat."));
  done();
  EXPECT_EQ(answer().status, StoredMessageStatus::complete);

  backend.release();
  wait(std::move(sending));
  // The turn is no longer current when the acceptance arrives, yet it matches the request, so the
  // JPEG is kept. This is the keepImagesAndStop step in the table of answers below.
  EXPECT_TRUE(wait(store->hasImage(chat.current().id, photo)));
  EXPECT_TRUE(chat.pendingPhotoIds().isEmpty());
  // The late acceptance must not start a reply timeout for an answer that has already ended.
  EXPECT_EQ(clock.sleeperCount(), 0u);
  EXPECT_TRUE(chat.canSend());
}

// The same timing as in the test above, with the chat deleted between the end of its answer and
// the acceptance. Keeping the photos then would leave files behind for a chat that no longer
// exists.
TEST_F(ChatSend, AChatDeletedBeforeItsQuestionIsAcceptedKeepsNoPhotos) {
  auto& chat = started();
  attach(1);
  const QString photo = chat.attachments().items().first().id;
  backend.next([](const nlohmann::json& body) {
    auto answer = FakeBackend::accepted(body);
    answer.hold = true;
    return answer;
  });
  chat.setDraft(QStringLiteral("Look"));
  auto sending = chat.send(std::nullopt);
  ASSERT_TRUE(testing::pumpUntil([&] { return !backend.state->held.isEmpty(); }));
  delta(QStringLiteral("A cat."));
  done();
  // Read before the deletion, because afterwards another, empty chat is the current one.
  const QString id = chat.current().id;
  wait(chat.deleteConversation(id));

  backend.release();
  wait(std::move(sending));
  EXPECT_FALSE(wait(store->hasImage(id, photo)));
  // The question to the store covers one pair of ids only. The walk over the files also finds an
  // image left under any other name.
  for (const QString& file : filesUnder(dir.path()))
    EXPECT_FALSE(file.contains(QStringLiteral("/images/"))) << file.toStdString();
  EXPECT_TRUE(chat.pendingPhotoIds().isEmpty());
  EXPECT_TRUE(chat.canSend());
}

// After the photo slots' expiry (2030 in the fake backend).
constexpr std::chrono::milliseconds kAfterExpiry{1'900'000'000'000};

// No refusal is scripted here: moving the wall time past the expiry is what sets off the upload.
// The photo belongs to the history and is no longer attached, so its bytes have to come from the
// store.
TEST_F(ChatSend, AnEarlierQuestionsExpiredPhotoIsUploadedAgainFromTheStore) {
  auto& chat = started();
  attach(1);
  ask(QStringLiteral("Look"));
  delta(QStringLiteral("A cat."));
  done();
  const QString photo = chat.current().messages.first().images.first().localId;
  // A copy, since the message's remote id is replaced during the second question. A reference
  // would show the new id and make the comparison below meaningless.
  const auto firstId = chat.current().messages.first().images.first().remoteId;
  const int uploadsBefore = backend.uploads();

  // Only the wall time jumps. The clock behind the reply timeout is a separate one and does not
  // move.
  wallNow = std::chrono::system_clock::time_point(kAfterExpiry);
  ask(QStringLiteral("And now?"));
  EXPECT_EQ(backend.uploads(), uploadsBefore + 1);
  const auto post = backend.posts().last();
  // The new question has no photo of its own. The renewed id belongs to the first entry of the
  // history, which holds the earlier question and its answer.
  EXPECT_FALSE(post.contains("image_ids"));
  ASSERT_EQ(post["history"].size(), 2u);
  const auto earlier = post["history"][0];
  ASSERT_EQ(earlier["image_ids"].size(), 1u);
  const auto newId = chat.current().messages.first().images.first().remoteId;
  EXPECT_NE(newId, firstId);
  // The id that was sent is also written back into the earlier message, so the conversation and
  // the request agree about it.
  EXPECT_EQ(QString::fromStdString(earlier["image_ids"][0]), newId);
  EXPECT_EQ(chat.current().messages.first().images.first().localId, photo);
  EXPECT_TRUE(logs.contains(u"assistant.image_reupload"_qs));
}

// With its JPEG never written, an expired photo has nothing left to be uploaded from. The later
// request goes out without it instead of failing, and the earlier question's text says so with a
// marker.
TEST_F(ChatSend, APhotoThatCouldNotBeKeptIsLeftOutOfLaterRequestsWithItsMark) {
  auto& chat = started();
  attach(1);
  // Set before asking, because the JPEG is written when the question is accepted, long before the
  // conversation itself is saved at the end of the answer.
  failWrites = true;  // the JPEG is not kept
  ask(QStringLiteral("Look"));
  const QString id = chat.current().id;
  EXPECT_TRUE(chat.unsavedConversationIDs().contains(id));
  EXPECT_EQ(logs.count(u"assistant_store_failed"_qs), 1);
  // From here on writes succeed again, which separates the two losses: the conversation is saved
  // at done(), while the photo from the acceptance stays missing.
  failWrites = false;
  delta(QStringLiteral("A cat."));
  done();
  // The conversation itself saved, but it still lacks its photo.
  EXPECT_TRUE(chat.unsavedConversationIDs().contains(id));
  EXPECT_TRUE(wait(store->load(id)).has_value());

  wallNow = std::chrono::system_clock::time_point(kAfterExpiry);
  const int uploadsBefore = backend.uploads();
  ask(QStringLiteral("And now?"));
  EXPECT_EQ(backend.uploads(), uploadsBefore);
  const auto earlier = backend.posts().last()["history"][0];
  EXPECT_FALSE(earlier.contains("image_ids"));
  // The marker stands at the end of the text that was sent, in place of the image id.
  EXPECT_TRUE(QString::fromStdString(earlier["content"])
                  .endsWith(AssistantImageSelection::notResentMarker));
  // A photo missing from the history is no failure of the new question, which streams as usual.
  EXPECT_FALSE(chat.lastFailure().has_value());
  EXPECT_TRUE(chat.streamingConversationID().has_value());
}

TEST_F(ChatSend, WithoutAChosenModelTheFirstOfferedOneIsUsed) {
  auto& chat = started();
  // A model name made only of spaces counts as no choice. As long as no list of models is offered
  // either, there is nothing to ask with, and the question is taken back before any post.
  settings.update([](AppSettings& s) { s.setAssistantModel(u"  "_qs); });
  ask(QStringLiteral("Question"));
  EXPECT_EQ(chat.lastFailure(), AssistantChatFailure::channelUnavailable());
  EXPECT_EQ(chat.draft(), QStringLiteral("Question"));
  EXPECT_TRUE(backend.posts().isEmpty());

  // Two models are offered, so the check on the post shows that the order of the list decides.
  settings.update([](AppSettings& s) { s.setAssistantModels({u"first/model"_qs, u"second"_qs}); });
  ask(QStringLiteral("Question"));
  ASSERT_EQ(backend.posts().size(), 1);
  EXPECT_EQ(backend.posts().first()["model"], "first/model");
}

// The send's decisions alone, one row per road through them.
TEST(AssistantSendPlan, EveryAnswerOfTheBackendLeadsToOneStep) {
  using Kind = AnswerStep::Kind;
  using Failure = AnswerStep::Failure;
  // The rows change only what they are about and rely on the defaults for the rest: a current turn
  // of the same account, with nothing refused, failed or ended.
  AnswerFacts accepted;
  accepted.acceptedAsAsked = true;
  // Takes the facts by value, so each row alters its own copy and the shared accepted facts stay
  // as they are for the rows after it.
  auto with = [](AnswerFacts facts, auto change) {
    change(facts);
    return facts;
  };
  struct Case {
    const char* name;
    AnswerFacts facts;
    AnswerStep step;
  };
  const Case cases[] = {
      {"accepted as asked", accepted, {Kind::proceed}},
      {"accepted for another request or channel", AnswerFacts{}, {Kind::abandon, Failure::unknown}},
      {"transport failed",
       with(accepted, [](auto& f) { f.transportFailed = true; }),
       {Kind::abandon, Failure::fromError}},
      {"transport failed on a stale turn",
       with(accepted,
            [](auto& f) {
              // Two facts compete here, and the stale turn wins: a failure that belongs to a turn
              // already gone must not be shown or undo anything in the present one.
              f.transportFailed = true;
              f.isCurrent = false;
            }),
       {Kind::stop}},
      {"stale turn", with(accepted, [](auto& f) { f.isCurrent = false; }), {Kind::stop}},
      {"stale, its answer already ended",
       with(accepted,
            [](auto& f) {
              // The one road on which a stale turn still does something. It needs all three facts:
              // accepted as asked, ended before the acceptance, and the same account.
              f.isCurrent = false;
              f.endedBeforeAcceptance = true;
            }),
       {Kind::keepImagesAndStop}},
      {"stale, ended, but another account",
       with(accepted,
            [](auto& f) {
              // Differs from the row above in the account alone, and that is enough for nothing to
              // be kept.
              f.isCurrent = false;
              f.endedBeforeAcceptance = true;
              f.sameAccount = false;
            }),
       {Kind::stop}},
      {"stale, ended, accepted for another request",
       with(AnswerFacts{},
            [](auto& f) {
              // Starts from facts without an acceptance. An ended answer does not justify keeping
              // the photos when the response is for something else.
              f.isCurrent = false;
              f.endedBeforeAcceptance = true;
            }),
       {Kind::stop}},
      {"refused without a photo verdict",
       with(AnswerFacts{}, [](auto& f) { f.rejected = true; }),
       {Kind::abandon, Failure::fromOutcome}},
      {"refused: a photo is gone",
       with(AnswerFacts{},
            [](auto& f) {
              f.rejected = true;
              f.verdict = SendRejection::reupload;
            }),
       {Kind::reupload}},
      {"refused again after the photos went up once more",
       with(AnswerFacts{},
            [](auto& f) {
              // The same verdict as in the row above, but the flag of the repeat is set. This is
              // what keeps a photo that is refused each time from being uploaded and posted
              // without end.
              f.rejected = true;
              f.verdict = SendRejection::reupload;
              f.reuploaded = true;
            }),
       {Kind::abandon, Failure::imageCannotSend}},
      {"refused: the photos cannot be sent",
       with(AnswerFacts{},
            [](auto& f) {
              f.rejected = true;
              f.verdict = SendRejection::cannotSend;
            }),
       {Kind::abandon, Failure::imageCannotSend}},
      {"refused on a stale turn",
       with(AnswerFacts{},
            [](auto& f) {
              // Even a verdict that would call for another upload does nothing once the turn is
              // stale.
              f.rejected = true;
              f.verdict = SendRejection::reupload;
              f.isCurrent = false;
            }),
       {Kind::stop}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AssistantSendPlan::afterAnswer(c.facts), c.step) << c.name;
  }
}

// Both steps follow one rule: a turn that is no longer current stops silently, whatever the result
// was, and only a current one continues or is taken back.
TEST(AssistantSendPlan, TheChannelAndTheSecondUploadStopOrTakeTheQuestionBack) {
  using Kind = AnswerStep::Kind;
  using Failure = AnswerStep::Failure;
  EXPECT_EQ(AssistantSendPlan::afterSubscribe(true, true), AnswerStep{Kind::proceed});
  // The expected step is in parentheses because the preprocessor would otherwise take the comma
  // inside its braces for another macro argument.
  EXPECT_EQ(AssistantSendPlan::afterSubscribe(false, true),
            (AnswerStep{Kind::abandon, Failure::channelUnavailable}));
  EXPECT_EQ(AssistantSendPlan::afterSubscribe(false, false), AnswerStep{Kind::stop});
  EXPECT_EQ(AssistantSendPlan::afterSubscribe(true, false), AnswerStep{Kind::stop});

  struct Case {
    ReuploadResult result;
    bool isCurrent;
    AnswerStep step;
  };
  // A changed account stops the send even though the turn is still marked current, while an
  // account that merely failed takes the question back with its error.
  const Case cases[] = {
      {ReuploadResult::ready, true, {Kind::proceed}},
      {ReuploadResult::ready, false, {Kind::stop}},
      {ReuploadResult::accountChanged, true, {Kind::stop}},
      {ReuploadResult::accountFailed, true, {Kind::abandon, Failure::fromError}},
      {ReuploadResult::accountFailed, false, {Kind::stop}},
      {ReuploadResult::failed, true, {Kind::abandon, Failure::imageCannotSend}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AssistantSendPlan::afterReupload(c.result, c.isCurrent), c.step)
        << static_cast<int>(c.result) << " current=" << c.isCurrent;
  }
}

TEST(AssistantSendPlan, TheRecordedTurnIsTheQuestionAndAnEmptyAnswerUnderOneRequest) {
  AssistantSendPlan::RecordedTurn turn;
  turn.text = QStringLiteral("What did she say about the budget?");
  turn.images = {StoredImageRef{QStringLiteral("P1"), QStringLiteral("r1"), 99}};
  turn.focus = AssistantFocus{QUuid::createUuid(), std::nullopt, QStringLiteral("Xin chào"),
                              QStringLiteral("Hello")};
  turn.model = QStringLiteral("m");
  turn.userMessageId = QStringLiteral("U");
  turn.assistantMessageId = QStringLiteral("A");
  turn.requestId = QStringLiteral("R");
  turn.createdAt = 1000;
  turn.uiLanguage = QStringLiteral("en");

  StoredConversation earlier;
  // One earlier message shifts the new pair to positions 1 and 2, which shows that it is appended.
  // The conversation still has no title, so it is the missing title and not an empty message list
  // that lets the question name it.
  earlier.messages.append(StoredMessage{});
  const StoredConversation recorded = AssistantSendPlan::recordTurn(earlier, turn);
  ASSERT_EQ(recorded.messages.size(), 3);
  const StoredMessage& question = recorded.messages[1];
  const StoredMessage& answer = recorded.messages[2];
  EXPECT_EQ(question.id, QStringLiteral("U"));
  EXPECT_EQ(question.role, AssistantMessageRecord::Role::user);
  EXPECT_EQ(question.text, turn.text);
  EXPECT_EQ(question.images, turn.images);
  EXPECT_EQ(question.quote, StoredQuote(*turn.focus));
  EXPECT_EQ(question.status, StoredMessageStatus::complete);
  EXPECT_EQ(answer.id, QStringLiteral("A"));
  EXPECT_EQ(answer.role, AssistantMessageRecord::Role::assistant);
  EXPECT_TRUE(answer.text.isEmpty());
  // The answer is recorded before a word of it has arrived and stays incomplete until its stream
  // ends.
  EXPECT_EQ(answer.status, StoredMessageStatus::incomplete);
  EXPECT_EQ(answer.requestId, QStringLiteral("R"));
  EXPECT_EQ(answer.model, QStringLiteral("m"));
  EXPECT_EQ(question.createdAt, 1000);
  EXPECT_EQ(answer.createdAt, 1000);

  // The first question names the conversation; a photo alone gives the photo title; a given
  // title stays.
  EXPECT_EQ(recorded.title, AssistantPolicy::title(turn.text));
  AssistantSendPlan::RecordedTurn photoOnly = turn;
  photoOnly.text.clear();
  EXPECT_EQ(AssistantSendPlan::recordTurn({}, photoOnly).title,
            AssistantImageTurn::title(QStringLiteral("en")));
  StoredConversation named;
  named.title = QStringLiteral("Budget");
  EXPECT_EQ(AssistantSendPlan::recordTurn(named, turn).title, QStringLiteral("Budget"));
}

// The photos of a question come from one of two places: a retry takes them from the messages being
// retried, a new question builds them from the attachments.
TEST(AssistantSendPlan, ARetriedQuestionKeepsItsPhotosAndNewOnesCarryTheirUploads) {
  AssistantAttachment uploaded;
  uploaded.id = QStringLiteral("P1");
  uploaded.state = AssistantAttachment::Uploaded{QStringLiteral("r1"), 42};
  // Left without an uploaded state, so its reference below has the local id but neither of the two
  // values an upload supplies.
  AssistantAttachment uploading;
  uploading.id = QStringLiteral("P2");
  const QList<AssistantAttachment> photos{uploaded, uploading};

  const QList<StoredImageRef> fresh = AssistantSendPlan::questionImages(std::nullopt, photos);
  EXPECT_EQ(fresh, (QList<StoredImageRef>{{QStringLiteral("P1"), QStringLiteral("r1"), 42},
                                          {QStringLiteral("P2"), std::nullopt, std::nullopt}}));

  StoredMessage retried;
  // An id that occurs nowhere among the attachments, so the result cannot have come from them.
  retried.images = {StoredImageRef{QStringLiteral("OLD"), std::nullopt, std::nullopt}};
  EXPECT_EQ(AssistantSendPlan::questionImages(QList<StoredMessage>{retried}, photos),
            retried.images);
  // An empty retry falls back to the attachments.
  EXPECT_EQ(AssistantSendPlan::questionImages(QList<StoredMessage>{}, photos), fresh);
}

TEST(AssistantSendPlan, RequestRecordsSendAPhotoWithoutWordsWithThePhotoSentence) {
  StoredMessage plain;
  plain.id = QStringLiteral("1");
  plain.text = QStringLiteral("Hi");
  // Copied from the plain question, so the two differ only in id, text and photo.
  StoredMessage withPhoto = plain;
  withPhoto.id = QStringLiteral("2");
  withPhoto.text.clear();
  withPhoto.images = {StoredImageRef{QStringLiteral("P"), std::nullopt, std::nullopt}};
  StoredMessage reply;
  reply.id = QStringLiteral("3");
  reply.role = AssistantMessageRecord::Role::assistant;
  reply.text = QStringLiteral("Hello");
  // The reply has the same photo list, yet its content below is its own text and nothing more.
  reply.images = withPhoto.images;

  const auto records =
      AssistantSendPlan::requestRecords({plain, withPhoto, reply}, QStringLiteral("vi"));
  ASSERT_EQ(records.size(), 3);
  EXPECT_EQ(records[0].content, QStringLiteral("Hi"));
  EXPECT_EQ(records[1].content,
            AssistantImageTurn::sentQuestion(QString(), true, QStringLiteral("vi")));
  // The expectation above is computed by a helper, so both sides could be empty and still agree.
  // This check rules that out.
  EXPECT_FALSE(records[1].content.isEmpty());
  EXPECT_EQ(records[2].content, QStringLiteral("Hello"));
  EXPECT_EQ(records[2].role, AssistantMessageRecord::Role::assistant);
}

}  // namespace
}  // namespace quor::test
