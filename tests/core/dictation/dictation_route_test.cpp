/*
 * Checks the rules that decide what follows a failed dictation. A recognizer error is first mapped
 * from its domain and code to a failure, or to none; a second rule then takes that failure,
 * whether text was already heard and which recognizer was running, and either ends the dictation
 * or falls back. Both rules are tested as plain functions, and the events only for equality and
 * text.
 */
#include "core/dictation/dictation_types.h"

#include <gtest/gtest.h>

#include <array>

namespace quor {
namespace {

using F = DictationFailure;
using D = DictationRouteDecision;

TEST(DictationRoute, MapsRecognizerErrors) {
  const QString domain = DictationRoute::kRecognizerErrorDomain.toString();
  // No failure at all is a different answer from F::failed, which is what unlisted codes get.
  EXPECT_EQ(DictationRoute::appleFailure(domain, 216), std::nullopt);
  EXPECT_EQ(DictationRoute::appleFailure(domain, 301), std::nullopt);
  EXPECT_EQ(DictationRoute::appleFailure(domain, 1110), F::noSpeech);
  EXPECT_EQ(DictationRoute::appleFailure(domain, 1700), F::speechDenied);
  EXPECT_EQ(DictationRoute::appleFailure(domain, 0), F::failed);
  EXPECT_EQ(DictationRoute::appleFailure(domain, -1), F::failed);
  // The domain is compared exactly.
  EXPECT_EQ(DictationRoute::appleFailure(u"kafassistanterrordomain", 216), F::failed);
  // These codes have a meaning only in the recognizer's domain. Checked without the domain, 216
  // from elsewhere would pass as no failure.
  for (std::int64_t code : {216, 301, 1110, 1700}) {
    EXPECT_EQ(DictationRoute::appleFailure(u"NSURLErrorDomain", code), F::failed) << code;
    EXPECT_EQ(DictationRoute::appleFailure(u"", code), F::failed) << code;
  }
}

// Every cell of the fallback rule: on the device without and with text, on the service without
// and with text.
TEST(DictationRoute, FallbackTable) {
  struct Row {
    F failure;
    std::array<D, 4> decisions;
  };
  // Falling back appears only in the first column, on the device with no text yet. Once there is
  // text, the device ends with F::failed, except that silence after text is a normal end.
  const D fallBack = D::fallBackToSoniox();
  const Row rows[] = {
      {F::micDenied,
       {D::end(F::micDenied), D::end(F::failed), D::end(F::micDenied), D::end(F::micDenied)}},
      {F::speechDenied,
       {D::end(F::speechDenied), D::end(F::failed), D::end(F::speechDenied),
        D::end(F::speechDenied)}},
      {F::micBusy, {fallBack, D::end(F::failed), D::end(F::micBusy), D::end(F::micBusy)}},
      {F::noSpeech, {D::end(F::noSpeech), D::end(), D::end(F::noSpeech), D::end()}},
      {F::unavailable,
       {fallBack, D::end(F::failed), D::end(F::unavailable), D::end(F::unavailable)}},
      {F::network, {fallBack, D::end(F::failed), D::end(F::network), D::end(F::network)}},
      {F::failed, {fallBack, D::end(F::failed), D::end(F::failed), D::end(F::failed)}},
  };
  for (const Row& row : rows) {
    for (int cell = 0; cell < 4; ++cell) {
      // The cell number holds both flags: cell 2 is the service without text, cell 3 the service
      // with text.
      const bool onSoniox = cell >= 2;
      const bool hadText = cell % 2 == 1;
      EXPECT_EQ(DictationRoute::afterFailure(row.failure, hadText, onSoniox),
                row.decisions[static_cast<std::size_t>(cell)])
          << toString(row.failure).toStdString() << " onSoniox=" << onSoniox
          << " hadText=" << hadText;
    }
  }
}

TEST(DictationEvent, ComparesCaseAndText) {
  EXPECT_EQ(DictationEvent::partial(u"a"_qs), DictationEvent::partial(u"a"_qs));
  EXPECT_NE(DictationEvent::partial(u"a"_qs), DictationEvent::final(u"a"_qs));
  EXPECT_NE(DictationEvent::partial(u"a"_qs), DictationEvent::partial(u"b"_qs));
  // An event without text gives std::nullopt, not an empty string.
  EXPECT_EQ(DictationEvent::ready().text(), std::nullopt);
  EXPECT_EQ(DictationEvent::final(u"x"_qs).text(), u"x"_qs);
}

}  // namespace
}  // namespace quor
