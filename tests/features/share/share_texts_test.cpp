/*
 * Pins the exact wording of the share's language texts in English and Vietnamese: viewer counts,
 * row labels, failures and the question asked before a watched language is removed. Each function
 * gets the Localizer and the locale to write in, and language names follow that locale too. Where
 * two texts only have to match or differ, they are compared with each other and not with a
 * literal.
 */
#include "QuorFeatures/share/share_languages_copy.h"

#include <gtest/gtest.h>

namespace quor {
namespace {

using namespace ShareLanguagesCopy;

// Each test gets its own Localizer, so a table added in one does not reach the next.
struct Texts : ::testing::Test {
  Localizer l10n;
};

TEST_F(Texts, ViewersRowsAndFailures) {
  EXPECT_EQ(viewers(l10n, ShareViewerCount::count(0), "en"), "No viewers");
  EXPECT_EQ(viewers(l10n, ShareViewerCount::count(1), "en"), "1 viewer");
  EXPECT_EQ(viewers(l10n, ShareViewerCount::count(3), "vi"), "3 người xem");
  EXPECT_NE(viewers(l10n, ShareViewerCount::unknown(), "en"),
            viewers(l10n, ShareViewerCount::notApplied(), "en"));
  EXPECT_EQ(rowLabel(l10n, {"vi", true, ShareViewerCount::count(2)}, "en"),
            "Vietnamese, 2 viewers, Default");
  EXPECT_EQ(rowLabel(l10n, {"en", false, ShareViewerCount::count(2)}, "vi"),
            "Tiếng Anh, 2 người xem");
  // A code no locale names stands raw.
  EXPECT_EQ(rowLabel(l10n, {LanguageCode::fromRaw("qq"), false, ShareViewerCount::count(0)}, "en"),
            "qq, No viewers");
  EXPECT_EQ(error(l10n, ShareLanguagesFailure::tooMany(), 5, "en"),
            "A share offers at most 5 languages.");
  // These two failures share one text, so the rejection's own code does not show in it.
  EXPECT_EQ(error(l10n, ShareLanguagesFailure::featureDisabled(), 5, "en"),
            error(l10n, ShareLanguagesFailure::rejected("X"), 5, "en"));
  EXPECT_EQ(atMax(l10n, 3, "en"), "At most 3 languages");
  // With true there is no help text at all, not an empty one.
  EXPECT_FALSE(dockHelp(l10n, true, "en"));
  EXPECT_EQ(dockHelp(l10n, false, "en"), "Start a live session to share it");
}

TEST_F(Texts, RemovalConfirmation) {
  const QList<RemovalWarning> one{{"fr", 3}};
  const QList<RemovalWarning> two{{"fr", 3}, {"ja", 1}};
  EXPECT_EQ(confirmTitle(l10n, one, "en"), "Remove a language people are watching?");
  // Zero takes the plural form in English; only a count of one drops the number.
  EXPECT_EQ(confirmTitle(l10n, {}, "en"), "Remove 0 languages people are watching?");
  EXPECT_EQ(confirmTitle(l10n, two, "vi"), "Xoá 2 ngôn ngữ đang có người xem?");
  EXPECT_EQ(confirmBody(l10n, one, "en", "en"), "3 viewers in French will switch to English.");
  // ICU's list pattern of each language joins the clauses.
  EXPECT_EQ(confirmBody(l10n, two, "en", "en"),
            "3 viewers in French and 1 viewer in Japanese will switch to English.");
  EXPECT_EQ(
      confirmBody(l10n, two, "vi", "vi"),
      "3 người xem bằng Tiếng Pháp và 1 người xem bằng Tiếng Nhật sẽ chuyển sang Tiếng Việt.");
  // The joined phrase fills %1 and the default %2 wherever a template puts them.
  l10n.addTable("en", R"({"shareLanguages.confirm.body %1$@ %2$@": "To %2: %1."})");
  // The default language comes before the locale: "de" becomes the word German because the text is
  // written in "en".
  EXPECT_EQ(confirmBody(l10n, one, "de", "en"), "To German: 3 viewers in French.");
}

}  // namespace
}  // namespace quor
