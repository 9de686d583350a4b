// The texts and small rules of the live session feature: transcript text, caption lines, the
// status badge's tables, the chips' line breaking, the display drawer's values and the form.

#include "QuorFeatures/live/context_form.h"
#include "QuorFeatures/live/status_badge.h"
#include "QuorFeatures/live/transcript_display.h"
#include "QuorFeatures/live/transcript_text.h"
#include "QuorFeatures/live/wrapping_chips.h"
#include "core/defaults/user_defaults.h"
#include "core/localization/localizer.h"
#include "core/text/text.h"
#include "tests/support/counting_defaults.h"

#include <gtest/gtest.h>

#include <QFile>

#include <set>

namespace quor {
namespace {

// The number fixes the times, so segment 2 runs from 2,000 to 2,500 ms and its clock reads
// 00:00:02 in an exported block. The speaker keeps its default, and the translation stays absent
// unless one is passed. Each call draws a fresh random id, so a test has to compare ids with the
// segment it kept, not with a literal.
TranscriptSegment segment(int n, std::optional<QString> translation = std::nullopt) {
  TranscriptSegment s;
  s.id = QUuid::createUuid();
  s.original = {QStringLiteral("original %1").arg(n), LanguageCode("en")};
  if (translation) s.translation = CaptionText{*translation, LanguageCode("vi")};
  s.startMs = n * 1000;
  s.endMs = n * 1000 + 500;
  return s;
}

TEST(TranscriptText, ClockTable) {
  // 3,723,000 ms is 3,723 s, which is 3,600 for the hour, 120 for two minutes and 3 seconds.
  EXPECT_EQ(formatClock(3'723'000), "01:02:03");
  // A negative time is held at zero instead of printing a minus sign.
  EXPECT_EQ(formatClock(-5), "00:00:00");
  // Hours are padded to two digits but not limited to them: 360,000 s is exactly 100 hours, with
  // no wrap into days.
  EXPECT_EQ(formatClock(360'000'000), "100:00:00");
  // Milliseconds are cut off, not rounded. Rounding would show 00:01:00 before the minute is over.
  EXPECT_EQ(formatClock(59'999), "00:00:59");
}

TEST(TranscriptText, BlocksAndTheExport) {
  TranscriptSegment s;
  s.original.text = QStringLiteral("Hello there.");
  // The translation is present but empty. It must not add a blank line to the block, which
  // therefore ends right after the original.
  s.translation = CaptionText{QString(), LanguageCode("vi")};
  s.startMs = 1000;
  // The speaker was not set, and the header prints a dash in its place.
  EXPECT_EQ(transcriptBlock(s), "[00:00:01] Speaker -\nHello there.\n");

  TranscriptSegment b = segment(2, QStringLiteral("xin chào"));
  b.speaker = QStringLiteral("2");
  // Each block already ends in a newline and the join adds one more. That gives one empty line
  // between blocks and a single newline at the end of the text.
  EXPECT_EQ(exportText({s, b}),
            "[00:00:01] Speaker -\nHello there.\n\n[00:00:02] Speaker 2\noriginal 2\nxin chào\n");
  EXPECT_EQ(exportText({}), "");
}

TEST(TranscriptText, CaptionLinesAreTheLastTwoSegmentsThenTheLiveLine) {
  QList<TranscriptSegment> five;
  for (int i = 1; i <= 5; ++i) five.append(segment(i, QStringLiteral("t%1").arg(i)));
  const LiveLine live{std::nullopt,
                      {QStringLiteral("speaking"), LanguageCode("en")},
                      {QStringLiteral("đang nói"), LanguageCode("vi")}};
  // Five stored segments and one live line give three caption lines: segments 4 and 5, then the
  // live line.
  const auto lines = subtitleLines(five, live);
  ASSERT_EQ(lines.size(), 3);
  // five[3] is segment 4, the older of the two kept. Line ids are UUIDs in upper case without
  // braces, while QUuid::toString gives lower case, so the expected value needs toUpper.
  EXPECT_EQ(lines[0].id, five[3].id.toString(QUuid::WithoutBraces).toUpper());
  EXPECT_EQ(lines[1].original.text, "original 5");
  EXPECT_EQ(lines[2].id, "live");
  EXPECT_TRUE(lines[2].isLive);
  EXPECT_FALSE(lines[1].isLive);

  // With no live line, the one segment is all there is. Its missing translation turns into a
  // default CaptionText, so a caption line has a value there even when the segment has none.
  const auto single = subtitleLines({segment(1)}, std::nullopt);
  ASSERT_EQ(single.size(), 1);
  EXPECT_EQ(single[0].translation, CaptionText{});
  EXPECT_TRUE(subtitleLines({}, std::nullopt).isEmpty());
}

TEST(StatusBadge, EveryStateAndFailureHasOneRow) {
  using S = SessionState;
  // Paused and Ended pick their key by reason, so each reason listed has its own row. The key for
  // Reconnecting carries a placeholder for its number, and the number itself is not part of the
  // key: 3 still yields "%lld".
  const std::vector<std::tuple<SessionState, QString, StatusBadge::Dot>> rows = {
      {S{S::Idle{}}, "session.state.idle", StatusBadge::Dot::muted},
      {S{S::Preparing{}}, "session.state.preparing", StatusBadge::Dot::warning},
      {S{S::Connecting{}}, "session.state.connecting", StatusBadge::Dot::warning},
      {S{S::Live{}}, "session.state.live", StatusBadge::Dot::accent},
      {S{S::Rotating{}}, "session.state.rotating", StatusBadge::Dot::warning},
      {S{S::Stopping{}}, "session.state.stopping", StatusBadge::Dot::warning},
      {S{S::Paused{PauseReason::user}}, "session.state.paused", StatusBadge::Dot::warning},
      {S{S::Paused{PauseReason::interruption}}, "session.state.interrupted",
       StatusBadge::Dot::warning},
      {S{S::Paused{PauseReason::sourceLost}}, "session.state.sourceLost",
       StatusBadge::Dot::warning},
      {S{S::Reconnecting{3}}, "session.state.reconnecting %lld", StatusBadge::Dot::warning},
      {S{S::Ended{EndReason::user}}, "session.state.ended.user", StatusBadge::Dot::muted},
      {S{S::Ended{EndReason::continuedElsewhere}}, "session.state.ended.elsewhere",
       StatusBadge::Dot::muted},
      {S{S::Ended{EndReason::idleTimeout}}, "session.state.ended.idle", StatusBadge::Dot::muted},
      {S{S::Ended{EndReason::signedOut}}, "session.state.ended.signedOut", StatusBadge::Dot::muted},
  };
  for (const auto& [state, key, dot] : rows) {
    EXPECT_EQ(StatusBadge::stateKey(state), key);
    EXPECT_EQ(StatusBadge::dot(state), dot);
    // None of the states in this table offers a button. Actions belong to the failed state, which
    // the second table covers.
    EXPECT_EQ(StatusBadge::action(state), StatusBadge::Action::none);
  }

  using A = StatusBadge::Action;
  // badRequest and serviceUnavailable share one text, so the key alone does not tell the failure
  // apart. Retry is offered for captureFailed, network and serverBusy, while permission leads to
  // the settings instead.
  const std::vector<std::tuple<SessionFailure, QString, A>> failures = {
      {SessionFailure::permission, "session.failure.permission", A::openSettings},
      {SessionFailure::captureFailed, "session.failure.captureFailed", A::retry},
      {SessionFailure::configuration, "session.failure.configuration", A::none},
      {SessionFailure::network, "session.failure.network", A::retry},
      {SessionFailure::serverBusy, "session.failure.serverBusy", A::retry},
      {SessionFailure::badRequest, "session.failure.unavailable", A::none},
      {SessionFailure::serviceUnavailable, "session.failure.unavailable", A::none},
      {SessionFailure::rateLimited, "session.failure.rateLimited", A::none},
      {SessionFailure::notSignedIn, "session.failure.notSignedIn", A::none},
      {SessionFailure::emailNotVerified, "session.failure.emailNotVerified", A::none},
  };
  for (const auto& [failure, key, action] : failures) {
    const SessionState state{S::Failed{failure}};
    EXPECT_EQ(StatusBadge::stateKey(state), key);
    // The failure's own key and the key of the state wrapping it have to agree, so both ways of
    // asking give the same text.
    EXPECT_EQ(StatusBadge::failureKey(failure), key);
    EXPECT_EQ(StatusBadge::action(state), action);
    EXPECT_EQ(StatusBadge::dot(state), StatusBadge::Dot::danger);
  }
}

TEST(StatusBadge, TextsComeFromTheTablesInBothLanguages) {
  Localizer localizer;
  const SessionState reconnecting{SessionState::Reconnecting{3}};
  const QString english = StatusBadge::stateText(reconnecting, &localizer);
  // The number from the state has to be filled into the translated text.
  EXPECT_TRUE(english.contains(u'3'));
  EXPECT_NE(english, StatusBadge::stateKey(reconnecting));
  // Asking twice in one language gives the same text. After the switch below, the same localizer
  // must give a different one, so a text may not outlive a change of language.
  EXPECT_EQ(StatusBadge::stateText(reconnecting, &localizer), english);
  localizer.setLanguage(QStringLiteral("vi"));
  EXPECT_NE(StatusBadge::stateText(reconnecting, &localizer), english);

  // Every key the feature uses has both languages.
  QFile en(QStringLiteral(":/quor/localization/en/live.json"));
  // The list of keys comes from this Qt resource, so the test stops here if it can't be opened.
  ASSERT_TRUE(en.open(QIODevice::ReadOnly));
  const auto keys = Json::parse(en.readAll().toStdString());
  for (const auto& [key, value] : keys.items()) {
    EXPECT_TRUE(localizer.hasKey("vi", QString::fromStdString(key))) << key;
  }
}

TEST(WrappingChips, LineBreaking) {
  using WrappingChips::Line;
  EXPECT_TRUE(WrappingChips::lines({}, 130.0, 7).isEmpty());
  // With no chips the size keeps the offered width and has no height, and no spacing is counted.
  EXPECT_EQ(WrappingChips::size({}, 130.0, 7), QSizeF(130, 0));
  const QList<QSizeF> chips{{50, 30}, {60, 32}, {70, 30}};
  const auto lines = WrappingChips::lines(chips, 130.0, 7);
  ASSERT_EQ(lines.size(), 2);
  // A line holds the chip indices, its width and its height. 50 + 7 + 60 = 117 fits into 130, but
  // another 7 + 70 would make 194, so the third chip starts a new line. The height is that of the
  // tallest chip, 32.
  EXPECT_EQ(lines[0], (Line{{0, 1}, 117, 32}));
  EXPECT_EQ(lines[1], (Line{{2}, 70, 30}));
  // The width is the 130 offered, not the 117 used. The height adds both line heights and the one
  // gap between them: 69.
  EXPECT_EQ(WrappingChips::size(chips, 130.0, 7), QSizeF(130, 32 + 7 + 30));
  // Unbounded: one line, the widest line is the width. Too wide: a line of its own.
  EXPECT_EQ(WrappingChips::size(chips, std::nullopt, 7), QSizeF(194, 32));
  const auto wide = WrappingChips::lines({{200, 30}, {10, 30}}, 100.0, 7);
  ASSERT_EQ(wide.size(), 2);
  // The chip keeps its 200 although only 100 is on offer. It is not shrunk, and the small chip
  // after it moves to the second line.
  EXPECT_EQ(wide[0].width, 200);
}

TEST(TranscriptDisplay, ValueTextsAndSwatches) {
  // A half rounds up. Rounding to the even neighbour would turn 18.5 into 18.
  EXPECT_EQ(TranscriptDisplay::sizeText(18.5), "19 pt");
  EXPECT_EQ(TranscriptDisplay::sizeText(16), "16 pt");
  EXPECT_EQ(TranscriptDisplay::opacityText(0.3), "30 %");
  EXPECT_EQ(TranscriptDisplay::opacityText(1), "100 %");
  // 0.305 is 30.5 percent and also rounds up.
  EXPECT_EQ(TranscriptDisplay::opacityText(0.305), "31 %");
  // Converting NaN to an integer is undefined in C++, so it has to be caught before the
  // conversion; it shows as 0.
  EXPECT_EQ(TranscriptDisplay::sizeText(std::numeric_limits<double>::quiet_NaN()), "0 pt");

  QStringList ids;
  for (const auto& swatch : TranscriptDisplay::swatches()) ids << swatch.id;
  // The comparison is between lists, so the order of the swatches counts as well as their ids.
  EXPECT_EQ(ids, (QStringList{"ink", "teal", "blue", "green", "purple"}));
  // Orange can be stored but has no swatch of its own, so it is painted with the default colour's
  // fill.
  EXPECT_EQ(TranscriptDisplay::swatchFill(MeetingColour::orange),
            TranscriptDisplay::swatchFill(MeetingColour::defaultColour));
  EXPECT_EQ(TranscriptDisplaySample::subtitleLine().id, "preview");
  EXPECT_EQ(TranscriptDisplaySample::translation().language, LanguageCode("vi"));
}

TEST(ContextForm, EmptinessContextAndLimits) {
  // Spaces, tabs and newlines count as empty in these fields.
  EXPECT_TRUE((ContextForm{" ", "\n", "", "\t", ""}.isEmpty()));
  // A name by itself is no context, so nothing is produced, although the form isn't empty.
  EXPECT_EQ((ContextForm{"Only a name", "", "", "", ""}.manualContext()), std::nullopt);
  const auto context = ContextForm{"n", "Medicine", "", "aspirin, ibuprofen", ""}.manualContext();
  ASSERT_TRUE(context);
  EXPECT_FALSE(context->isEmpty());

  // 2,500 characters of which each is two scalars (a letter and a combining mark): the cut
  // keeps 1,000 whole characters, 2,000 scalars.
  const QString pasted = QString::fromUtf8("e\u0301").repeated(2500);
  // The name is cut to 60 characters. The terms are limited by scalars, yet the cut falls only
  // between whole characters.
  const ContextForm cut = ContextForm{QString(61, u'n'), "", "", pasted, ""}.clamped();
  EXPECT_EQ(cut.name, QString(60, u'n'));
  EXPECT_EQ(text::scalarCount(cut.terms), 2000);
  EXPECT_EQ(cut.terms, QString::fromUtf8("e\u0301").repeated(1000));
  // 1,999 letters plus the accented one make 2,001 scalars. A plain cut at 2,000 would keep the
  // "e" and lose its accent, so the last character goes as a whole and 1,999 remain.
  const QString odd = QString(1999, u'a') + QString::fromUtf8("e\u0301");
  EXPECT_EQ(ContextForm({"", "", "", odd, ""}).clamped().terms, QString(1999, u'a'));
}

using testing::CountingDefaults;

TEST(TranscriptDisplayModel, EveryActionSavesAndResetWritesTwice) {
  CountingDefaults defaults;
  // The store writes through the counting defaults, so writes tells how many saves reached the
  // storage, whether or not a value changed.
  DesktopSettingsStore store(defaults, QStringLiteral("desktop.v1"), AppSettings{});
  TranscriptDisplayModel display;
  display.setDesktop(&store);
  int notices = 0;
  QObject::connect(&display, &TranscriptDisplayModel::changed, [&] { ++notices; });

  // Saves are measured as a difference from here, so writes made during the setup don't matter.
  int before = defaults.writes;
  display.resetToDefaults();  // already the defaults: still two saves, nobody notified
  EXPECT_EQ(defaults.writes, before + 2);
  EXPECT_EQ(notices, 0);

  before = defaults.writes;
  display.selectFont(QStringLiteral("system"));  // the stored font again: saved again
  EXPECT_EQ(defaults.writes, before + 1);

  store.update([](DesktopSettings& s) {
    s.transcript.colour = MeetingColour::orange;
    s.transcript.size = 40;  // outside the slider: shown as stored
  });
  // An empty id means that no swatch is selected. The stored orange stays as it is until a swatch
  // is chosen.
  EXPECT_EQ(display.colour(), QString());  // no swatch offers orange
  EXPECT_EQ(display.sizeText(), "40 pt");
  display.selectColour(QStringLiteral("teal"));
  EXPECT_EQ(store.settings().transcript.colour, MeetingColour::teal);

  display.toggleShowOriginal();
  EXPECT_FALSE(store.settings().transcript.showOriginal);
  // Moves the opacity off 0.3, so that the reset below has something to restore.
  display.setOpacity(0.55);
  // The reset covers the transcript style and the subtitle opacity, which are separate settings in
  // the store.
  display.resetToDefaults();
  EXPECT_EQ(store.settings().transcript, TranscriptStyle{});
  EXPECT_EQ(store.settings().subtitleOpacity, 0.3);
  EXPECT_EQ(display.opacityText(), "30 %");
}

}  // namespace
}  // namespace quor
