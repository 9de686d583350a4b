/*
 * Feeds the notice chooser combinations of chat, connection and account inputs and checks which
 * single notice, if any, comes out. The fixture resolves texts against a small table of marked
 * strings, so the rules are tested apart from the shipped wording. Notices built by hand then
 * check the accessibility text and the map handed to QML. The last test turns to a
 * default-constructed localizer and checks that the area's own keys exist in both languages.
 */
#include "QuorFeatures/assistant/rules/assistant_notices.h"

#include "core/localization/localizer.h"

#include <gtest/gtest.h>

#include <QVariantMap>

namespace quor {
namespace {

using Chat = AssistantChatFailure;
using Inputs = AssistantNoticeArea::Inputs;
using Tone = AssistantNoticeTone;

// Every text is its key with a language mark, so a test sees which key and language were used.
class AssistantNoticesTest : public ::testing::Test {
 protected:
  AssistantNoticesTest() {
    strings.addTable(QStringLiteral("vi"), R"({
      "common.reconnecting": "vi:reconnecting",
      "desktop.assistant.reconnectingDetail": "vi:reconnectingDetail",
      "desktop.ai.error.accountBlocked": "vi:accountBlocked",
      "desktop.assistant.blockedDetail": "vi:blockedDetail",
      "assistant.chat.error.network": "vi:network",
      "assistant.chat.error.storeFailed": "vi:storeFailed",
      "assistant.chat.error.incomplete": "vi:incomplete",
      "assistant.photo.cannotSend": "vi:cannotSend"
    })");
  }

  std::optional<AssistantNotice> notice(const Inputs& inputs) const {
    return AssistantNoticeArea::notice(inputs, QStringLiteral("vi"), strings);
  }

  Localizer strings{QStringLiteral("en")};
};

// Leaving out the detail yields nullopt, not an empty string; the table compares the optionals
// themselves, so the two would differ.
AssistantNotice warning(const char* title, std::optional<QString> detail = std::nullopt) {
  return {Tone::warning, QString::fromUtf8(title), std::move(detail)};
}

// Rows set several inputs at once to pin the order: list form first, then reconnecting, chat
// failure, unsaved chat and last the account. A pending-account failure is passed over, so with an
// unsaved chat the store warning shows, and with neither an unsaved chat nor a scheduled deletion
// nothing shows.
TEST_F(AssistantNoticesTest, FirstApplicableRuleWins) {
  const AssistantNotice reconnecting =
      warning("vi:reconnecting", QStringLiteral("vi:reconnectingDetail"));
  const AssistantNotice blocked{Tone::info, QStringLiteral("vi:accountBlocked"),
                                QStringLiteral("vi:blockedDetail")};
  // Serves two rules: a failed store reported as the last failure, and the unsaved flag with no
  // failure at all. Both must give the same tone and text.
  const AssistantNotice storeWarning = warning("vi:storeFailed");
  const AssistantNotice networkError{Tone::error, QStringLiteral("vi:network"), std::nullopt};

  // Designated initializers leave every input a row doesn't name at its default, so a row lists
  // just what matters to it.
  struct Case {
    const char* name;
    Inputs in;
    std::optional<AssistantNotice> expected;
  } const cases[] = {
      {"nothing", {}, std::nullopt},
      {"reconnecting beats failure, unsaved and account",
       {.lostConnection = true,
        .streaming = true,
        .lastFailure = Chat::network(),
        .currentUnsaved = true,
        .pendingDeletion = true},
       reconnecting},
      {"lost connection without a streaming answer", {.lostConnection = true}, std::nullopt},
      {"streaming without a lost connection", {.streaming = true}, std::nullopt},
      {"failure beats unsaved and account",
       {.lastFailure = Chat::network(), .currentUnsaved = true, .pendingDeletion = true},
       networkError},
      {"store failure is a warning", {.lastFailure = Chat::storeFailed()}, storeWarning},
      {"timed-out answer",
       {.lastFailure = Chat::streamTimeout()},
       AssistantNotice{Tone::error, QStringLiteral("vi:incomplete"), std::nullopt}},
      {"photo failure",
       {.lastFailure = Chat::image(AssistantImageFailure::tooMany)},
       AssistantNotice{Tone::error, QStringLiteral("vi:cannotSend"), std::nullopt}},
      {"pending account is no failure: unsaved",
       {.lastFailure = Chat::accountPending(), .currentUnsaved = true, .pendingDeletion = true},
       storeWarning},
      {"pending account is no failure: account",
       {.lastFailure = Chat::accountPending(), .pendingDeletion = true},
       blocked},
      {"pending account alone", {.lastFailure = Chat::accountPending()}, std::nullopt},
      {"unsaved without failure", {.currentUnsaved = true}, storeWarning},
      {"unsaved beats account", {.currentUnsaved = true, .pendingDeletion = true}, storeWarning},
      {"account", {.pendingDeletion = true}, blocked},
      {"list form ignores all but the account",
       {.showsOnlyBlockedCard = true,
        .lostConnection = true,
        .streaming = true,
        .lastFailure = Chat::network(),
        .currentUnsaved = true},
       std::nullopt},
      {"list form shows the account",
       {.showsOnlyBlockedCard = true,
        .lostConnection = true,
        .streaming = true,
        .lastFailure = Chat::network(),
        .currentUnsaved = true,
        .pendingDeletion = true},
       blocked},
  };
  for (const auto& c : cases) {
    const auto got = notice(c.in);
    // Fatal, because the comparisons below dereference both optionals. A mismatch here ends the
    // whole test, and the rows after it don't run.
    ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.name;
    // Both sides are empty at this point, so a row expecting no notice is finished.
    if (!got) continue;
    EXPECT_EQ(got->tone, c.expected->tone) << c.name;
    EXPECT_EQ(got->title, c.expected->title) << c.name;
    EXPECT_EQ(got->detail, c.expected->detail) << c.name;
  }
}

TEST(AssistantNotice, AccessibilityTextJoinsDetailWithOneSpace) {
  // The extra parentheses keep the commas inside the braces from splitting the macro's arguments.
  EXPECT_EQ(
      (AssistantNotice{Tone::error, QStringLiteral("Failed."), std::nullopt}.accessibilityText()),
      QStringLiteral("Failed."));
  EXPECT_EQ((AssistantNotice{Tone::info, QStringLiteral("Paused."), QStringLiteral("Wait.")}
                 .accessibilityText()),
            QStringLiteral("Paused. Wait."));
}

TEST(AssistantNotice, QmlFormCarriesToneNameAndEmptyDetail) {
  // No notice becomes a null variant rather than a map with empty fields, so QML can test for its
  // absence.
  EXPECT_TRUE(AssistantNoticeArea::toVariant(std::nullopt).isNull());
  const QVariantMap map =
      AssistantNoticeArea::toVariant(AssistantNotice{Tone::warning, QStringLiteral("T"), {}})
          .toMap();
  EXPECT_EQ(map.value(QStringLiteral("tone")).toString(), QStringLiteral("warning"));
  EXPECT_EQ(map.value(QStringLiteral("title")).toString(), QStringLiteral("T"));
  // The notice has no detail, yet reading it gives empty text, so a binding to it needs no case of
  // its own. QString() equals any empty string.
  EXPECT_EQ(map.value(QStringLiteral("detail")).toString(), QString());
}

TEST(AssistantNotice, ShippedTablesHoldTheAreasTexts) {
  // No table is added here, so the lookups see what the localizer brings by itself. Two languages
  // times four keys make eight checks, and a failure prints the language and key.
  const Localizer strings;
  for (const char* language : {"en", "vi"}) {
    for (const QStringView key :
         {AssistantNoticeArea::kReconnectingKey, AssistantNoticeArea::kReconnectingDetailKey,
          AssistantNoticeArea::kAccountBlockedKey, AssistantNoticeArea::kBlockedDetailKey}) {
      EXPECT_TRUE(strings.hasKey(QString::fromLatin1(language), key.toString()))
          << language << " " << key.toString().toStdString();
    }
  }
}

}  // namespace
}  // namespace quor
