// The meeting line menu: copy, share or ask the assistant about a tapped line, the transcript
// consent that asking needs, the transcript handed to the assistant, and the end of a visit.

#include "meeting_model.h"

#include "panel_projector.h"

#include "core/assistant/assistant_turn_builder.h"
#include "core/assistant/text_utils.h"

namespace quor {

// Closing a closed menu or choosing the same target again emits nothing, so callers can clear
// without checking first.
void MeetingModel::setMenuTarget(std::optional<LineMenuTarget> target) {
  if (target == menuTarget_) return;
  menuTarget_ = std::move(target);
  emit menuChanged();
}

void MeetingModel::tapLine(const MeetingLine& line, PanelSide side) {
  // The live line gets no menu, and tapping it closes one that is open.
  if (line.id == PanelProjector::liveLineID()) {
    setMenuTarget(std::nullopt);
    return;
  }
  setMenuTarget(LineMenuTarget{line.id, LinePlace{LinePlace::Panel{side}}, line.caption.text});
  log_(QStringLiteral("meeting_line_menu"));
}

void MeetingModel::tapHalf(const ClassicRow& row, LineHalf half) {
  const auto& caption = half == LineHalf::original ? row.original : row.translation;
  // A half needs finished text to act on. A live row, a missing translation or a caption of spaces
  // alone closes the menu instead. Trimming is just for this test; the target keeps the caption as
  // it stands.
  if (row.isLive || row.id == PanelProjector::liveLineID() || !caption ||
      trimmed(caption->text).isEmpty()) {
    setMenuTarget(std::nullopt);
    return;
  }
  setMenuTarget(LineMenuTarget{row.id, LinePlace{LinePlace::Classic{half}}, caption->text});
  log_(QStringLiteral("meeting_line_menu"));
}

void MeetingModel::lineLeftScreen(const QUuid& id) {
  // Another line scrolling away leaves the menu open.
  if (menuTarget_ && menuTarget_->segmentID == id) setMenuTarget(std::nullopt);
}

void MeetingModel::transcriptCountChanged(int oldCount, int newCount) {
  // A shorter transcript may have lost the line behind the menu. Going from 12 lines to 0 closes
  // it, while 12 to 13 leaves it open.
  if (newCount < oldCount) setMenuTarget(std::nullopt);
}

void MeetingModel::copy(const LineMenuTarget& target) {
  copyText_(target.text);
  // The count changes even when the same text is copied twice, so each copy can be noticed.
  ++copyCount_;
  emit menuChanged();
  log_(QStringLiteral("meeting_line_copy"));
  setMenuTarget(std::nullopt);
}

void MeetingModel::share(const LineMenuTarget& target) {
  // The fresh id makes sharing the same line twice give two different values.
  lineShare_ = LineShare{QUuid::createUuid(), target.text};
  emit lineShareChanged();
  log_(QStringLiteral("meeting_line_share"));
  setMenuTarget(std::nullopt);
}

void MeetingModel::askAI(const LineMenuTarget& target) {
  setMenuTarget(std::nullopt);
  if (session_->deps().settings()->settings().aiTranscriptConsent()) {
    openAI(target);
    return;
  }
  // Kept until the consent sheet has gone; transcriptConsentDidDismiss() then opens it or drops
  // it.
  pendingAITarget_ = target;
  isTranscriptConsentPresented_ = true;
  emit sheetsChanged();
}

void MeetingModel::openAI(const LineMenuTarget& target) {
  const auto& segments = session_->segments();
  // Looked up again at the time of opening, since the transcript can change while the consent
  // sheet is up. A line that has gone opens nothing, and the focus takes the segment's current
  // text, not the tapped text.
  const auto found =
      std::find_if(segments.cbegin(), segments.cend(),
                   [&](const TranscriptSegment& s) { return s.id == target.segmentID; });
  if (found == segments.cend()) return;
  AssistantFocus focus;
  focus.segmentID = found->id;
  focus.time = session_->segmentStart(found->id);
  focus.original = found->original.text;
  if (found->translation) focus.translation = found->translation->text;
  returnsFromAI_ = true;
  aiEntry_ = MeetingAIEntry{QUuid::createUuid(), meetingRunId_.value_or(QString()), focus};
  emit aiEntryChanged();
  log_(QStringLiteral("meeting_ai_open"));
}

void MeetingModel::agreeTranscriptConsent() {
  updateSettings([](AppSettings& s) { s.setAiTranscriptConsent(true); });
  // Agreeing also grants the chat consent, which is written only when still missing.
  if (!session_->deps().settings()->settings().aiChatConsent()) {
    updateSettings([](AppSettings& s) { s.setAiChatConsent(true); });
  }
  // Set before the sheet is hidden, because the dismissal handler reads it to tell agreement from
  // any other way of closing.
  transcriptConsentAgreed_ = true;
  log_(QStringLiteral("meeting_ai_consent_agree"));
  isTranscriptConsentPresented_ = false;
  emit sheetsChanged();
}

void MeetingModel::declineTranscriptConsent() {
  if (!isTranscriptConsentPresented_) return;
  isTranscriptConsentPresented_ = false;
  emit sheetsChanged();
}

void MeetingModel::transcriptConsentDidDismiss() {
  // Both values are taken and reset together, so an old agreement or target cannot affect the next
  // sheet. Closing without an answer counts and is logged as a decline.
  const bool agreed = std::exchange(transcriptConsentAgreed_, false);
  const auto target = std::exchange(pendingAITarget_, std::nullopt);
  if (agreed) {
    if (target) openAI(*target);
    return;
  }
  log_(QStringLiteral("meeting_ai_consent_decline"));
}

std::optional<QList<AssistantContextLine>> MeetingModel::transcriptLines(
    const QString& runId) const {
  // Lines are given out only for the current run, so an assistant opened for an earlier meeting
  // does not receive this one's transcript.
  if (!meetingRunId_ || *meetingRunId_ != runId) return std::nullopt;
  QPointer<LiveSessionModel> session(session_);
  return AssistantTurnBuilder::contextLines(
      session_->segments(), [session](const QUuid& id) -> std::optional<QDateTime> {
        // The session is held through a guarded pointer; if it has gone, the line simply has no
        // time.
        return session ? session->segmentStart(id) : std::nullopt;
      });
}

std::optional<QString> MeetingModel::endVisit() {
  // Copied before the reset below, so the caller still learns which run ended.
  const auto runId = meetingRunId_;
  returnsFromAI_ = false;
  if (aiEntry_) {
    aiEntry_.reset();
    emit aiEntryChanged();
  }
  if (lineShare_) {
    lineShare_.reset();
    emit lineShareChanged();
  }
  if (isTranscriptConsentPresented_) {
    isTranscriptConsentPresented_ = false;
    emit sheetsChanged();
  }
  // If the user agreed but the sheet's dismissal is reported after this,
  // transcriptConsentDidDismiss() finds no target and opens nothing.
  pendingAITarget_.reset();
  // From here transcriptLines() returns nothing for any run until a new id is set.
  meetingRunId_.reset();
  resetReading();
  session_->setKeepsScreenAwake(false);
  setMenuTarget(std::nullopt);
  return runId;
}

}  // namespace quor
