/*
 * Covers the menu on a transcript line: opening and closing it, copying, sharing and asking the
 * assistant, and the visit that the transcript belongs to. A visit begins with appeared(), gets
 * its run id by the time the session is live and ends with endVisit(); the assistant and the
 * transcript are tied to that id. Results are read from the meeting model and from the texts and
 * events that the rig records.
 */
#include "tests/features/phone/meeting_fixture.h"

#include <gtest/gtest.h>

namespace quor {
namespace {

using testing::german;
using testing::MeetingRig;

TEST(MeetingLineMenuTest, TapsOpenAndCloseTheMenu) {
  MeetingRig m;
  m.meeting->appeared();
  m.startLive();
  const auto seg = german(1, "hallo", "hello");
  m.commit({seg});
  const MeetingLine line{seg.id, seg.translation.value(), std::nullopt};
  m.meeting->tapLine(line, PanelSide::top);
  ASSERT_TRUE(m.meeting->menuTarget());
  EXPECT_EQ(m.meeting->menuTarget()->text, QStringLiteral("hello"));
  // The line still being spoken has no menu of its own, so tapping it only closes the one that is
  // open.
  m.meeting->tapLine(MeetingLine{PanelProjector::liveLineID(), seg.original, std::nullopt},
                     PanelSide::bottom);
  EXPECT_FALSE(m.meeting->menuTarget());

  // The translation here is only a space and a line break. Tapping that half opens nothing,
  // because there is no text to act on, while the original half of the same row still works.
  ClassicRow row{seg.id, seg.original, testing::cap(" \n", QStringLiteral("en")), std::nullopt,
                 false};
  m.meeting->tapHalf(row, LineHalf::translation);
  EXPECT_FALSE(m.meeting->menuTarget());
  m.meeting->tapHalf(row, LineHalf::original);
  ASSERT_TRUE(m.meeting->menuTarget());
  // Only the menu's own line leaving the screen may close it; a random id stands for some other
  // line.
  m.meeting->lineLeftScreen(QUuid::createUuid());
  EXPECT_TRUE(m.meeting->menuTarget());
  // Growing from 5 to 6 lines must not close a menu the user is reading; dropping to 0 means the
  // transcript was cleared and the line is gone.
  m.meeting->transcriptCountChanged(5, 6);
  EXPECT_TRUE(m.meeting->menuTarget());
  m.meeting->transcriptCountChanged(5, 0);
  EXPECT_FALSE(m.meeting->menuTarget());
  // Four taps but two events: the live line and the blank half opened no menu and so logged
  // nothing.
  EXPECT_EQ(m.events, (QStringList{QStringLiteral("meeting_line_menu"),
                                   QStringLiteral("meeting_line_menu")}));
}

TEST(MeetingLineMenuTest, CopyAndShare) {
  MeetingRig m;
  // The spaces around the text are there on purpose: copy and share must pass it on untrimmed.
  const LineMenuTarget target{QUuid::createUuid(), LinePlace{LinePlace::Panel{PanelSide::top}},
                              QStringLiteral("  hi  ")};
  m.meeting->copy(target);
  m.meeting->copy(target);
  EXPECT_EQ(m.meeting->copyCount(), 2);
  EXPECT_EQ(m.copies, (QStringList{QStringLiteral("  hi  "), QStringLiteral("  hi  ")}));
  m.meeting->share(target);
  const auto first = m.meeting->lineShare();
  m.meeting->share(target);
  ASSERT_TRUE(first && m.meeting->lineShare());
  // Sharing the same text again needs a new id, or the second share could not be told apart from
  // the first.
  EXPECT_NE(first->id, m.meeting->lineShare()->id);
  EXPECT_EQ(m.meeting->lineShare()->text, QStringLiteral("  hi  "));
  EXPECT_EQ(m.events.count(QStringLiteral("meeting_line_copy")), 2);
}

TEST(MeetingLineMenuTest, AskingTheAssistantNeedsTheTranscriptConsent) {
  // The rows vary whether the general chat consent is already stored and whether the user agrees.
  // The transcript consent is missing in all of them, so the sheet appears every time.
  struct Case {
    std::optional<bool> chatConsent;
    bool agree;
  };
  for (const Case c : {Case{std::nullopt, true}, Case{true, true}, Case{std::nullopt, false}}) {
    MeetingRig m;
    m.rig.settings->update([&](AppSettings& s) { s.aiChatConsentStored = c.chatConsent; });
    m.meeting->appeared();
    m.startLive();
    const auto seg = german(1, "hallo", "hello");
    m.commit({seg});
    const LineMenuTarget target{seg.id, LinePlace{LinePlace::Classic{LineHalf::translation}},
                                QStringLiteral("hello")};
    int saves = 0;
    // Connected after the settings above were written, so only the writes made by the consent step
    // are counted.
    QObject::connect(m.rig.settings.get(), &SettingsStore::settingsChanged, [&] { ++saves; });
    m.meeting->askAI(target);
    EXPECT_TRUE(m.meeting->isTranscriptConsentPresented());
    if (c.agree) {
      m.meeting->agreeTranscriptConsent();
    } else {
      m.meeting->declineTranscriptConsent();
    }
    EXPECT_FALSE(m.meeting->isTranscriptConsentPresented());
    m.meeting->transcriptConsentDidDismiss();
    // After a decline nothing is opened, and the decline is the last event logged.
    if (!c.agree) {
      EXPECT_FALSE(m.meeting->aiEntry());
      EXPECT_EQ(m.events.last(), QStringLiteral("meeting_ai_consent_decline"));
      continue;
    }
    // Agreeing stores the transcript consent and, if it is missing, the chat consent too: two
    // writes from an empty store, one when the chat consent was already there.
    EXPECT_EQ(saves, c.chatConsent ? 1 : 2);
    EXPECT_TRUE(m.rig.settings->settings().aiTranscriptConsent());
    EXPECT_TRUE(m.rig.settings->settings().aiChatConsent());
    EXPECT_EQ(m.events.mid(m.events.size() - 2),
              (QStringList{QStringLiteral("meeting_ai_consent_agree"),
                           QStringLiteral("meeting_ai_open")}));
    ASSERT_TRUE(m.meeting->aiEntry());
    EXPECT_EQ(m.meeting->aiEntry()->runId, *m.meeting->meetingRunId());
    // The target held only the translated text "hello", so the original must have been looked up
    // from the segment by its id.
    EXPECT_EQ(m.meeting->aiEntry()->focus.original, QStringLiteral("hallo"));
    EXPECT_EQ(m.meeting->aiEntry()->focus.translation, QStringLiteral("hello"));
    EXPECT_TRUE(m.meeting->aiEntry()->focus.time);
    // Coming back from the assistant continues the visit.
    const auto runId = m.meeting->meetingRunId();
    m.meeting->appeared();
    EXPECT_EQ(m.meeting->meetingRunId(), runId);
    EXPECT_TRUE(m.meeting->ownsSession());
  }
}

TEST(MeetingLineMenuTest, TranscriptBelongsToTheCurrentVisitOnly) {
  MeetingRig m;
  EXPECT_EQ(m.meeting->endVisit(), std::nullopt);
  m.meeting->appeared();
  m.startLive();
  // The second segment has a space for its original and an empty translation, so it is left out
  // and the transcript has one line instead of two.
  m.commit({german(1, "hallo", "hello"), german(2, " ", "")});
  const QString runId = *m.meeting->meetingRunId();
  const auto lines = m.meeting->transcriptLines(runId);
  ASSERT_TRUE(lines);
  EXPECT_EQ(lines->size(), 1);
  EXPECT_FALSE(m.meeting->transcriptLines(QStringLiteral("other")));
  (void)m.meeting->autoReadTapped(PanelSide::top);
  // Ending the visit returns its id and cuts the transcript off from it; automatic reading is
  // switched off and the screen may sleep again.
  EXPECT_EQ(m.meeting->endVisit(), runId);
  EXPECT_FALSE(m.meeting->transcriptLines(runId));
  EXPECT_TRUE(m.meeting->autoRead().empty());
  EXPECT_FALSE(m.rig.model->keepsScreenAwake());

  // Asking without a visit carries an empty run id.
  m.rig.settings->update([](AppSettings& s) { s.setAiTranscriptConsent(true); });
  // The session model keeps its segments after the visit has ended, so there is still a line to
  // ask about. The consent stored just above lets askAI open the entry at once, without the sheet.
  const auto seg = m.rig.model->segments().first();
  m.meeting->askAI(LineMenuTarget{seg.id, LinePlace{}, seg.original.text});
  ASSERT_TRUE(m.meeting->aiEntry());
  EXPECT_EQ(m.meeting->aiEntry()->runId, QString());
}

}  // namespace
}  // namespace quor
