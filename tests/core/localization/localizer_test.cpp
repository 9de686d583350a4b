/*
 * Checks how a key becomes text: the table of the wanted language, then English, then the key
 * itself. Around that it covers plural forms, placeholders, the change signal, and tables added at
 * run time or read late by several threads. The expected texts for the test.* keys repeat entries
 * of the resource tables, so both have to change together.
 */
#include "core/localization/localizer.h"

#include <gtest/gtest.h>
#include <QSignalSpy>

#include <thread>
#include <vector>

using quor::Localizer;

TEST(Localizer, ReadsTheTablesOfEveryModuleFromResources) {
  Localizer en(Localizer::kEnglish);
  EXPECT_EQ(en.text("test.greeting", {"Lan"}), "Hello, Lan!");
  EXPECT_EQ(en.textIn("vi", "test.greeting", {"Lan"}), "Xin chào, Lan!");
  Localizer vi(Localizer::kVietnamese);
  EXPECT_EQ(vi.text("test.greeting", {"Lan"}), "Xin chào, Lan!");
  // A key the Vietnamese table lacks falls back to English rather than showing the key.
  EXPECT_EQ(vi.text("test.onlyEnglish"), "English only");
}

TEST(Localizer, MissingOrUnusableKeysShowTheKey) {
  Localizer l;
  EXPECT_EQ(l.text("test.nope"), "test.nope");
  // Asked twice on purpose: a repeated miss must give the same answer as the first.
  EXPECT_EQ(l.text("test.nope"), "test.nope");
  EXPECT_EQ(l.text("test.broken"), "test.broken");
  EXPECT_EQ(l.plural("test.nope", 2), "test.nope");
}

TEST(Localizer, PluralFormsFollowTheLanguagesRules) {
  Localizer l;
  struct Row {
    const char* language;
    qint64 count;
    const char* expected;
  } rows[] = {
      {"en", 1, "1 session"}, {"en", 0, "0 sessions"}, {"en", 2, "2 sessions"},
      {"vi", 1, "1 phiên"},   {"vi", 5, "5 phiên"},
  };
  // English uses the singular for 1 alone, so 0 takes the plural; the Vietnamese rows use one form
  // for both counts.
  for (const auto& r : rows) {
    EXPECT_EQ(l.pluralIn(r.language, "test.sessions", r.count), r.expected)
        << r.language << r.count;
  }
}

TEST(Localizer, PlaceholdersArePositionalAndReplacedOnce) {
  EXPECT_EQ(Localizer::substitute("%2 before %1", {"a", "b"}), "b before a");
  // Inserted text is not scanned again: the "%2" put in for %1 stays, while the pattern's own %2
  // becomes x.
  EXPECT_EQ(Localizer::substitute("%1 and %2", {"%2", "x"}), "%2 and x");
  // A percent sign without a digit is plain text, and a placeholder with no matching argument is
  // left as written.
  EXPECT_EQ(Localizer::substitute("100% sure, %3", {"a"}), "100% sure, %3");
  // Both digits are read as one number; taking %1 first would give "10".
  EXPECT_EQ(Localizer::substitute("%10", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "ten"}),
            "ten");
}

TEST(Localizer, LanguageChangesOnlyToSupportedLanguages) {
  Localizer l;
  QSignalSpy spy(&l, &Localizer::languageChanged);
  l.setLanguage("vi");
  // Setting the current language again sends no signal.
  l.setLanguage("vi");
  EXPECT_EQ(spy.count(), 1);
  // An unsupported language ends at English. As Vietnamese was current, that is a real change and
  // signals a second time.
  l.setLanguage("fr");
  EXPECT_EQ(l.language(), "en");
  EXPECT_EQ(spy.count(), 2);
}

TEST(Localizer, AddTableRefusesNonObjects) {
  Localizer l;
  EXPECT_FALSE(l.addTable("en", "[1,2]"));
  EXPECT_TRUE(l.addTable("en", R"({"test.added":"Added"})"));
  EXPECT_EQ(l.text("test.added"), "Added");
}

// English is read at construction; another language's tables when first asked for, by whichever
// thread asks first, while others wait for them.
TEST(Localizer, AnotherLanguageIsReadOnceOnFirstUseFromAnyThread) {
  Localizer en(Localizer::kEnglish);
  // Sized before any thread starts, so the references stay valid and each thread writes a slot of
  // its own.
  std::vector<QString> seen(8);
  std::vector<std::thread> readers;
  for (QString& out : seen) {
    readers.emplace_back([&en, &out] { out = en.textIn("vi", "test.greeting", {"Lan"}); });
  }
  for (std::thread& reader : readers) reader.join();
  for (const QString& out : seen) EXPECT_EQ(out, "Xin chào, Lan!");

  // A table added before the language was read still replaces the resources' entries.
  Localizer late(Localizer::kEnglish);
  EXPECT_TRUE(late.addTable("vi", R"({"test.greeting":"Chào %1"})"));
  EXPECT_EQ(late.textIn("vi", "test.greeting", {"Lan"}), "Chào Lan");
  // The added table replaces single entries, so keys it lacks still come from the resources.
  EXPECT_EQ(late.pluralIn("vi", "test.sessions", 5), "5 phiên");
  EXPECT_FALSE(late.addTable("fr", R"({"test.greeting":"Salut"})"));
}
