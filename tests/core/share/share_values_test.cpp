/*
 * Checks the values used for sharing: a six-character code with its display, log and link forms,
 * and the status and saved languages built from a backend's answer. The make functions return an
 * empty result for refused input, so tests look at that result before reading through it. Later
 * cases cover equality of language rows and the text each failure gives a log.
 */
#include "core/share/share_values.h"

#include <gtest/gtest.h>

#include <sstream>

namespace quor {
namespace {

// Dereferences the result unchecked, so the text must be a code that make accepts.
SharingCode code(const char* text) { return *SharingCode::make(QString::fromUtf8(text)); }

TEST(SharingCode, AcceptsExactlySixCharactersOfTheAlphabet) {
  EXPECT_TRUE(SharingCode::make("K7M2QX"));
  for (const char* bad : {"K7M2Q", "K7M2QXY", "k7m2qx", "K7M2Q0", "K7M2Q1", "K7M2QI", "K7M2QO",
                          " K7M2Q", "K7M2QÅ", "K7M2QA\u030A", ""}) {
    EXPECT_FALSE(SharingCode::make(QString::fromUtf8(bad))) << bad;
  }
}

TEST(SharingCode, GroupedAndRedacted) {
  const auto c = code("K7M2QX");
  EXPECT_EQ(c.grouped(), "K7M 2QX");
  std::ostringstream os;
  os << c;
  EXPECT_EQ(os.str(), "SharingCode(redacted)");
  QString debugText;
  QDebug(&debugText) << c;
  EXPECT_EQ(debugText.trimmed(), "SharingCode(redacted)");
  EXPECT_EQ(c.tail(), "M2QX");
}

TEST(SharingCode, JoinLinkUnderAnyBase) {
  struct Case {
    const char* base;
    const char* link;
    const char* host;
  };
  // A trailing slash on the base is not doubled. The base's own query stays ahead of the code,
  // with %26 still escaped so that it cannot split the value of x. The host line drops port, query
  // and base path: h.example:8443 gives h.example/join.
  const Case cases[] = {
      {"https://join.example.org", "https://join.example.org/join?code=K7M2QX",
       "join.example.org/join"},
      {"https://join.example.org/", "https://join.example.org/join?code=K7M2QX",
       "join.example.org/join"},
      {"https://h.example/app", "https://h.example/app/join?code=K7M2QX", "h.example/join"},
      {"https://h.example/app/", "https://h.example/app/join?code=K7M2QX", "h.example/join"},
      {"https://h.example/app/?ref=qr&x=a%26b",
       "https://h.example/app/join?ref=qr&x=a%26b&code=K7M2QX", "h.example/join"},
      {"https://h.example:8443?lang=vi", "https://h.example:8443/join?lang=vi&code=K7M2QX",
       "h.example/join"},
  };
  for (const auto& c : cases) {
    const QUrl base(QString::fromUtf8(c.base));
    EXPECT_EQ(code("K7M2QX").joinURL(base).toString(QUrl::FullyEncoded), c.link) << c.base;
    EXPECT_EQ(SharingCode::hostLine(base), c.host) << c.base;
  }
  // A URL without a host leaves only the path.
  EXPECT_EQ(SharingCode::hostLine(QUrl("file:///tmp")), "/join");
}

TEST(ShareStatus, CleansTheBackendsAnswer) {
  const auto make = [](std::int64_t max) {
    // EN-us becomes en. From the list, FR-ca repeats fr, en is already the default and xx is
    // unknown, leaving fr and de. Counts of -1 and 10001 are dropped, while 0 and 10000 stay.
    return ShareStatus::make(
        true, QStringLiteral("EN-us"), {"fr", "FR-ca", "en", "xx", "de"},
        {{"EN", 3}, {"en", 5}, {"xx", 1}, {"de", -1}, {"fr", 10001}, {"vi", 0}, {"ja", 10000}},
        max);
  };
  // A maximum outside 1 to 10 refuses the whole answer, unlike a bad language, which is only
  // dropped.
  EXPECT_FALSE(make(0));
  EXPECT_FALSE(make(11));
  EXPECT_TRUE(make(1));
  const auto status = make(10);
  ASSERT_TRUE(status);
  EXPECT_EQ(status->defaultLanguage, LanguageCode("en"));
  EXPECT_EQ(status->languages, (QList<LanguageCode>{"fr", "de"}));
  EXPECT_EQ(status->viewerCounts, (QHash<LanguageCode, int>{{"en", 5}, {"vi", 0}, {"ja", 10000}}));
  EXPECT_EQ(status->maxLanguages, 10);

  // A default outside the catalogue leaves none, and nothing is dropped for it.
  const auto noDefault = ShareStatus::make(false, QStringLiteral("xx"), {"xx", "en"}, {}, 5);
  ASSERT_TRUE(noDefault);
  EXPECT_EQ(noDefault->defaultLanguage, std::nullopt);
  EXPECT_EQ(noDefault->languages, (QList<LanguageCode>{"en"}));

  const auto saved = ShareLanguagesSaved::make(QStringLiteral("de"), {"fr", "de", "FR"}, 3);
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->languages, (QList<LanguageCode>{"fr"}));
  EXPECT_FALSE(ShareLanguagesSaved::make(std::nullopt, {}, 11));
}

TEST(ShareValues, RowsAndFailureCodes) {
  // A count of zero must stay distinct from an unknown count.
  EXPECT_NE((ShareLanguageRow{"en", true, ShareViewerCount::count(0)}),
            (ShareLanguageRow{"en", true, ShareViewerCount::unknown()}));
  EXPECT_NE((ShareLanguageRow{"en", true, ShareViewerCount::count(0)}),
            (ShareLanguageRow{"en", false, ShareViewerCount::count(0)}));
  EXPECT_EQ(ShareLanguagesFailure::codeGone("SESSION_ENDED").logCode(), "SESSION_ENDED");
  EXPECT_EQ(ShareLanguagesFailure::tooMany().logCode(), "TOO_MANY_LANGUAGES");
  EXPECT_EQ(ShareFailure::transient("network").logCode(), "network");
  EXPECT_EQ(ShareFailure::sessionNotFound().logCode(), "SESSION_NOT_FOUND");
}

}  // namespace
}  // namespace quor
