/*
 * Checks the option lists of the language bar and the mapping between option ids and languages.
 * languageCodes merges recent and catalog codes into one ordered list, from which sourceOptions
 * and targetOptions build the entries shown. The last test turns ids into source languages and
 * back, and checks when swapping is allowed.
 */
#include "QuorFeatures/workspace/language_bar_options.h"

#include <gtest/gtest.h>

namespace quor {
namespace {

QList<LanguageCode> codes(std::initializer_list<const char*> raw) {
  QList<LanguageCode> out;
  for (const char* r : raw) out.append(LanguageCode(QString::fromLatin1(r)));
  return out;
}

// Keeps order and repeats, so comparing ids also shows that no language is listed twice.
QStringList ids(const QList<design::IceSelectOption>& options) {
  QStringList out;
  for (const auto& o : options) out.append(o.id);
  return out;
}

TEST(LanguageBarOptions, RecentFirstThenByNameEachOnce) {
  const auto catalog = codes({"vi", "de", "en", "fr", "ja"});
  const auto list = LanguageBar::languageCodes(codes({"ja", "en"}), catalog, "en_US");
  // Japanese and English lead; the rest by English name: French, German, Vietnamese.
  EXPECT_EQ(ids(LanguageBar::targetOptions(list, "en_US")),
            (QStringList{"ja", "en", "fr", "de", "vi"}));
  // Without recent languages the order is purely by English name, so French comes before German
  // although the code de sorts before fr.
  EXPECT_EQ(
      ids(LanguageBar::targetOptions(LanguageBar::languageCodes({}, catalog, "en_US"), "en_US")),
      (QStringList{"en", "fr", "de", "ja", "vi"}));
}

TEST(LanguageBarOptions, AutoOnlyLeadsTheSourceList) {
  const auto list = LanguageBar::languageCodes({}, codes({"en", "zz"}), "en_US");
  const auto source = LanguageBar::sourceOptions(list, "Detect", "en_US");
  const auto target = LanguageBar::targetOptions(list, "en_US");
  EXPECT_EQ(source.front(), (design::IceSelectOption{"auto", "Detect"}));
  EXPECT_FALSE(ids(target).contains("auto"));
  // Past its leading auto entry the source list must equal the target list, titles included.
  EXPECT_EQ(source.mid(1), target);
  EXPECT_EQ(target.back(), (design::IceSelectOption{"zz", "zz"}));  // no name: the code
  EXPECT_EQ(target.front().title, "English");
}

TEST(LanguageBarOptions, ChoosingAndSwapping) {
  EXPECT_TRUE(LanguageBar::sourceForOption("auto").isAuto());
  EXPECT_EQ(LanguageBar::sourceForOption("de"), SourceLanguage::specific(LanguageCode(u"de")));
  EXPECT_EQ(LanguageBar::selectedSourceID(SourceLanguage::automatic()), "auto");
  EXPECT_EQ(LanguageBar::selectedSourceID(SourceLanguage::specific(LanguageCode(u"fr"))), "fr");
  // Swapping needs a specific source and a false second argument; either condition failing alone
  // is enough to refuse it.
  EXPECT_FALSE(LanguageBar::canSwap(SourceLanguage::automatic(), false));
  EXPECT_FALSE(LanguageBar::canSwap(SourceLanguage::specific(LanguageCode(u"fr")), true));
  EXPECT_TRUE(LanguageBar::canSwap(SourceLanguage::specific(LanguageCode(u"fr")), false));
}

}  // namespace
}  // namespace quor
