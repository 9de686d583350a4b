#include "QuorFeatures/settings/language_names.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace quor {
namespace {

using namespace LanguageNames;

QList<LanguageCode> codes(std::initializer_list<const char*> list) {
  QList<LanguageCode> out;
  for (const char* c : list) out.append(LanguageCode::fromRaw(QString::fromLatin1(c)));
  return out;
}

TEST(LanguageNames, NamesInTheDisplayLanguageAndInThemselves) {
  EXPECT_EQ(localizedName(LanguageCode("de"), "en_US"), "German");
  EXPECT_EQ(nativeName(LanguageCode("de")), "Deutsch");
  EXPECT_EQ(nativeName(LanguageCode("vi")), "Tiếng Việt");
  EXPECT_EQ(nativeName(LanguageCode("fr")), "Français") << "first letter upper-cased";
  EXPECT_EQ(localizedName(LanguageCode("en"), "vi"), "Tiếng Anh");
  // No locale data: the code, upper-cased in front for the title.
  EXPECT_EQ(localizedName(LanguageCode::fromRaw("qqq"), "en_US"), "qqq");
  EXPECT_EQ(nativeName(LanguageCode::fromRaw("qqq")), "Qqq");
}

TEST(LanguageNames, SortsByLocalizedNameThenByCode) {
  QList<LanguageCode> list = codes({"de", "qqq", "en", "ar", "qqp"});
  sortByName(list, "en_US");
  EXPECT_EQ(list, codes({"ar", "en", "de", "qqp", "qqq"}));
  // In Vietnamese, "Tiếng ..." names all start alike; the order still follows the collator.
  QList<LanguageCode> vi = codes({"en", "de"});
  sortByName(vi, "vi");
  EXPECT_EQ(vi, codes({"en", "de"}));  // Tiếng Anh < Tiếng Đức
}

TEST(LanguageNames, FilterMatchesAnyNameIgnoringCaseAndDiacritics) {
  const QList<LanguageCode> list = codes({"de", "fr", "vi", "en"});
  EXPECT_EQ(filter("", list, "en_US"), list);
  EXPECT_EQ(filter("ger", list, "en_US"), codes({"de"}));
  EXPECT_EQ(filter("DEU", list, "en_US"), codes({"de"}));
  EXPECT_EQ(filter("francais", list, "en_US"), codes({"fr"}));
  EXPECT_EQ(filter("tieng viet", list, "en_US"), codes({"vi"}));
  EXPECT_EQ(filter("vi", list, "en_US"), codes({"vi"}));
  EXPECT_EQ(filter(" ", list, "en_US"), codes({"vi"})) << "blanks are not trimmed";
  EXPECT_TRUE(filter("zzz", list, "en_US").isEmpty());
}

// "ja" is inside "Azerbaijani" and starts "Japanese": the list is sorted by name, the search
// still leads with the language the letters begin.
TEST(LanguageNames, FilterListsMatchesAtTheStartOfACodeOrWordFirst) {
  const struct {
    const char* query;
    const char* locale;
    QList<LanguageCode> list;
    QList<LanguageCode> expected;
  } cases[] = {
      {"ja", "en_US", codes({"az", "ja"}), codes({"ja", "az"})},
      {"ar", "en_US", codes({"bg", "ar", "de"}), codes({"ar", "bg"})},
      // Every Vietnamese name starts with "Tiếng": a word inside it counts.
      {"nh", "vi", codes({"en", "ja"}), codes({"ja", "en"})},
      {"ger", "en_US", codes({"de", "fr"}), codes({"de"})},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(filter(QString::fromUtf8(c.query), c.list, QString::fromLatin1(c.locale)), c.expected)
        << c.query << " in " << c.locale;
  }
}

// The interface language chosen in the settings names the languages, whatever the system's.
TEST(LanguageNames, TheInterfaceLanguageNamesTheLanguages) {
  const QLocale before;
  followInterfaceLanguage(QStringLiteral("vi"));
  EXPECT_TRUE(currentLocale().startsWith(QLatin1String("vi"))) << currentLocale().toStdString();
  EXPECT_EQ(localizedName(LanguageCode("en")), "Tiếng Anh");
  QList<LanguageCode> list = codes({"de", "en"});
  sortByName(list);
  EXPECT_EQ(list, codes({"en", "de"}));  // Tiếng Anh < Tiếng Đức, not English < German
  followInterfaceLanguage(QStringLiteral("en"));
  EXPECT_EQ(localizedName(LanguageCode("en")), "English");
  QLocale::setDefault(before);
}

}  // namespace
}  // namespace quor
