/*
 * Checks the decisions behind the assistant screen as plain functions: which banner to show, what
 * its retry does, how long a draft may be, what can be reported and which text an answer leaves
 * once settled. Messages and conversations are built in memory and passed in with all other state,
 * so no event loop or server takes part and each expectation stands on its own. The report slot
 * rests on the report target, so both are tested with the same conversation.
 */
#include "QuorFeatures/phone/assistant_screen_logic.h"

#include <gtest/gtest.h>

namespace quor {
namespace {

using Role = AssistantMessageRecord::Role;
using Status = StoredMessageStatus;

// The defaults describe a finished message without request id or model, so a test names only what
// it needs to differ.
StoredMessage message(const char* id, Role role, const QString& text,
                      Status status = Status::complete,
                      std::optional<QString> requestId = std::nullopt,
                      std::optional<QString> model = std::nullopt) {
  StoredMessage m;
  m.id = QString::fromLatin1(id);
  m.role = role;
  m.text = text;
  m.status = status;
  m.requestId = std::move(requestId);
  m.model = std::move(model);
  return m;
}

StoredConversation conversation(QList<StoredMessage> messages) {
  StoredConversation c;
  c.id = QStringLiteral("c1");
  c.messages = std::move(messages);
  return c;
}

TEST(AssistantScreenLogicTest, BannerTable) {
  using F = AssistantChatFailure;
  using K = AssistantBannerKind::Case;
  struct Case {
    std::optional<F> failure;
    std::optional<K> kind;
  };
  // Four rows give no banner: no failure at all, an image failure, a stream timeout and a stream
  // error.
  const Case cases[] = {
      {std::nullopt, std::nullopt},
      {F::image(AssistantImageFailure::network), std::nullopt},
      {F::streamTimeout(), std::nullopt},
      {F::streamError(), std::nullopt},
      {F::network(), K::retry},
      {F::temporary(), K::retry},
      {F::channelUnavailable(), K::retry},
      {F::unknown(), K::retry},
      {F::accountPending(), K::info},
      {F::accountBlocked(), K::info},
      {F::signedOut(), K::info},
      {F::storeFailed(), K::info},
  };
  for (const Case& c : cases) {
    const auto banner = AssistantScreenLogic::banner(c.failure);
    // This has to stop the test on a mismatch, because the lines below read c.kind and c.failure
    // without asking whether they are set.
    ASSERT_EQ(banner.has_value(), c.kind.has_value());
    if (!banner) continue;
    EXPECT_EQ(banner->kind, *c.kind);
    EXPECT_EQ(banner->failure, *c.failure);
    // The tone follows from the kind: a banner with a retry is shown as danger, one that only
    // informs as a warning.
    EXPECT_EQ(banner->tone(),
              *c.kind == K::retry ? AssistantBannerTone::danger : AssistantBannerTone::warning);
  }
}

TEST(AssistantScreenLogicTest, RetryActionAndConversationToShow) {
  using R = AssistantBannerRetry;
  const auto failed = message("a", Role::assistant, "", Status::failed);
  // Text in the draft wins: the button sends it, even though the last answer failed.
  EXPECT_EQ(AssistantScreenLogic::bannerRetryAction(QStringLiteral(" x "), failed), R::send);
  // A draft of whitespace counts as none, so the failed turn is run again.
  EXPECT_EQ(AssistantScreenLogic::bannerRetryAction(QStringLiteral(" \n"), failed), R::retryTurn);
  EXPECT_EQ(AssistantScreenLogic::bannerRetryAction(
                {}, message("a", Role::assistant, "x", Status::incomplete)),
            R::retryTurn);
  // A stopped answer is not retried, and neither is a complete one. Only failed and incomplete
  // answers are.
  EXPECT_EQ(AssistantScreenLogic::bannerRetryAction(
                {}, message("a", Role::assistant, "x", Status::stopped)),
            R::none);
  EXPECT_EQ(AssistantScreenLogic::bannerRetryAction({}, message("a", Role::assistant, "x")),
            R::none);
  // The status alone is not enough; the last message must also be the assistant's.
  EXPECT_EQ(
      AssistantScreenLogic::bannerRetryAction({}, message("q", Role::user, "x", Status::failed)),
      R::none);
  EXPECT_EQ(AssistantScreenLogic::bannerRetryAction({}, std::nullopt), R::none);

  // The first id wins when both are present, and the second is used only in its absence.
  EXPECT_EQ(AssistantScreenLogic::conversationToShow(QStringLiteral("s"), QStringLiteral("n")),
            QStringLiteral("s"));
  EXPECT_EQ(AssistantScreenLogic::conversationToShow(std::nullopt, QStringLiteral("n")),
            QStringLiteral("n"));
  EXPECT_EQ(AssistantScreenLogic::conversationToShow(std::nullopt, std::nullopt), std::nullopt);
}

TEST(AssistantScreenLogicTest, DraftIsCappedInGraphemes) {
  const QString exact(32'000, QLatin1Char('a'));
  EXPECT_EQ(AssistantScreenLogic::cappedDraft(exact), exact);
  // 32,000 characters still fit. One more is dropped from the end, and the start of the draft
  // stays as it was.
  EXPECT_EQ(AssistantScreenLogic::cappedDraft(exact + QLatin1Char('b')), exact);
  // A family emoji is one character of eleven code units: 32,000 of them stay whole.
  const QString family =
      QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7");
  // Counted in code units this text would be far over the limit: each family is three surrogate
  // pairs and two joiners, so 32,000 of them take 256,000 units. Cutting by units could also split
  // a family.
  const QString many = family.repeated(32'000);
  EXPECT_EQ(AssistantScreenLogic::cappedDraft(many), many);
  EXPECT_EQ(AssistantScreenLogic::cappedDraft(many + family), many);
}

TEST(AssistantScreenLogicTest, StoreNotice) {
  const QSet<QString> unsaved{QStringLiteral("a")};
  // The notice needs the conversation's id in the first set and not in the second, so the same id
  // in both sets gives none.
  EXPECT_TRUE(AssistantScreenLogic::storeNotice(QStringLiteral("a"), unsaved, {}));
  EXPECT_FALSE(AssistantScreenLogic::storeNotice(QStringLiteral("a"), unsaved, unsaved));
  EXPECT_FALSE(AssistantScreenLogic::storeNotice(QStringLiteral("b"), unsaved, {}));
}

TEST(AssistantScreenLogicTest, MetaFlags) {
  // The first flag is false here because the text is only a space. It is true in the next two
  // cases, which have text.
  EXPECT_EQ(AssistantScreenLogic::meta(message("a", Role::assistant, " ", Status::failed), false),
            (AssistantMeta{false, true, false, true}));
  // The third flag is set in this case alone, the one answer with a request id that is not cut
  // short by the last argument.
  EXPECT_EQ(AssistantScreenLogic::meta(
                message("a", Role::assistant, "x", Status::complete, QStringLiteral("r")), false),
            (AssistantMeta{true, false, true, false}));
  EXPECT_EQ(AssistantScreenLogic::meta(message("q", Role::user, "x", Status::incomplete), false),
            (AssistantMeta{true, true, false, true}));
  // With the last argument true every flag falls back to its default, although this message has
  // text, a request id and a failed status.
  EXPECT_EQ(AssistantScreenLogic::meta(
                message("a", Role::assistant, "x", Status::failed, QStringLiteral("r")), true),
            AssistantMeta{});
}

TEST(AssistantScreenLogicTest, ReportTargetAndSlot) {
  const auto question = message("q", Role::user, "What is it?");
  // Blank text with an image attached. It still counts as a question, and a fixed sentence takes
  // the place of the missing words further down.
  auto photoOnly = message("p", Role::user, "  ");
  photoOnly.images.append(StoredImageRef{});
  // Request id and model carry spaces on purpose; the target must hold them trimmed.
  const auto answer = message("a", Role::assistant, "It is a cat.", Status::complete,
                              QStringLiteral("  req-1 "), QStringLiteral(" model-x "));
  const auto noRequest = message("b", Role::assistant, "text");
  const auto blank = message("c", Role::assistant, " \n", Status::complete, QStringLiteral("r"),
                             QStringLiteral("m"));
  const auto noModel = message("d", Role::assistant, "text", Status::complete, QStringLiteral("r"));
  const auto blankModel = message("e", Role::assistant, "text", Status::complete,
                                  QStringLiteral("r"), QStringLiteral(" "));
  const auto chat = conversation({question, answer, noRequest, blank, noModel, blankModel});

  EXPECT_EQ(ReportTarget::make(QStringLiteral("a"), chat, std::nullopt, QStringLiteral("en")),
            (ReportTarget{QStringLiteral("req-1"), QStringLiteral("model-x"),
                          QStringLiteral("What is it?"), QStringLiteral("It is a cat.")}));
  // Each id fails for a reason of its own: q is the user's message, b has no request id, c has
  // blank text, d has no model, e has a blank model and zz is not in the conversation.
  for (const char* id : {"q", "b", "c", "d", "e", "zz"}) {
    EXPECT_EQ(ReportTarget::make(QString::fromLatin1(id), chat, std::nullopt, QStringLiteral("en")),
              std::nullopt)
        << id;
  }
  // The fallback model fills in for a missing one. This also shows how the question is found: d
  // stands four places after q, with other answers between them, and still gets a target.
  EXPECT_EQ(ReportTarget::make(QStringLiteral("d"), chat, QStringLiteral("fallback"),
                               QStringLiteral("en"))
                ->model,
            QStringLiteral("fallback"));
  // A model that is present but blank is not replaced by the fallback, so e stays without a
  // target.
  EXPECT_EQ(ReportTarget::make(QStringLiteral("e"), chat, QStringLiteral("fallback"),
                               QStringLiteral("en")),
            std::nullopt);
  // An answer with no user message before it has no question to report.
  EXPECT_EQ(ReportTarget::make(QStringLiteral("a"), conversation({answer}), std::nullopt,
                               QStringLiteral("en")),
            std::nullopt);
  const auto photo = ReportTarget::make(QStringLiteral("a"), conversation({photoOnly, answer}),
                                        std::nullopt, QStringLiteral("en"));
  ASSERT_TRUE(photo);
  EXPECT_EQ(photo->question,
            QStringLiteral("What's in this photo? Read and translate any text in it."));

  using Slot = AssistantReportSlot;
  const auto slot =
      AssistantScreenLogic::reportSlot(answer, false, chat, std::nullopt, {}, QStringLiteral("en"));
  ASSERT_TRUE(std::holds_alternative<Slot::Report>(slot.value));
  EXPECT_EQ(std::get<Slot::Report>(slot.value).target.requestId, QStringLiteral("req-1"));
  // The set holds the trimmed id, while the message carries "  req-1 ". The two match only because
  // the comparison uses the target's id.
  EXPECT_EQ(AssistantScreenLogic::reportSlot(answer, false, chat, std::nullopt,
                                             {QStringLiteral("req-1")}, QStringLiteral("en")),
            Slot{Slot::Reported{}});
  // The flag empties the slot even though this answer could be reported, as the call above shows.
  EXPECT_EQ(
      AssistantScreenLogic::reportSlot(answer, true, chat, std::nullopt, {}, QStringLiteral("en")),
      Slot{});
  // Without a question there is no target, and without a target the slot is empty.
  EXPECT_EQ(AssistantScreenLogic::reportSlot(answer, false, conversation({answer}), std::nullopt,
                                             {}, QStringLiteral("en")),
            Slot{});
}

TEST(AssistantScreenLogicTest, SettledAnswerText) {
  // List dashes, bold marks and the code fence vanish, and the empty line between the blocks goes
  // with them, leaving three lines.
  const auto list = message("a", Role::assistant, "- one\n- **two**\n\n```\ncode\n```");
  EXPECT_EQ(AssistantScreenLogic::settledAnswerText(list, std::nullopt),
            QStringLiteral("one\ntwo\ncode"));
  // A stream timeout leaves the answer's text usable, whereas a network failure yields none.
  EXPECT_EQ(AssistantScreenLogic::settledAnswerText(list, AssistantChatFailure::streamTimeout()),
            QStringLiteral("one\ntwo\ncode"));
  EXPECT_EQ(AssistantScreenLogic::settledAnswerText(list, AssistantChatFailure::network()),
            std::nullopt);
  EXPECT_EQ(AssistantScreenLogic::settledAnswerText(message("q", Role::user, "hi"), std::nullopt),
            std::nullopt);
  // U+0085 is a control character that Unicode counts as white space, so this answer is blank and
  // gives no text.
  EXPECT_EQ(AssistantScreenLogic::settledAnswerText(
                message("a", Role::assistant, QString(QChar(0x85))), std::nullopt),
            std::nullopt);
  EXPECT_EQ(AssistantScreenLogic::plainText({}), QString());
}

TEST(CameraOrientationTest, ExifTags) {
  // The values 0 to 7 map to eight different EXIF tags. Anything outside that range, tested with 8
  // and -1, falls back to tag 1, the upright image.
  const std::pair<int, std::uint32_t> table[] = {{0, 1}, {1, 3}, {2, 8}, {3, 6}, {4, 2},
                                                 {5, 4}, {6, 5}, {7, 7}, {8, 1}, {-1, 1}};
  for (auto [value, tag] : table) EXPECT_EQ(CameraOrientation::exifTag(value), tag) << value;
}

}  // namespace
}  // namespace quor
