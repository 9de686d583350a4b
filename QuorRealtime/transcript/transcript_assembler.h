#pragma once

// The running line of a transcript. Token batches go in; out come the segments that became
// complete, the translation of the line being spoken and the live line. Segments are committed
// at translated sentence ends (paired with the recognised sentences), when the speaker changes,
// after a pause of two seconds in the recognised speech, and on flush.
//
// Times are kept on the transcript's time line (stream time plus the offset the token arrived
// under), so a line that spans a stream rotation or reconnection keeps its true start.

#include "core/interpreter/live_translation.h"
#include "core/session/transcript_types.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <functional>
#include <optional>

namespace quor {

struct AssemblerUpdate {
  QList<TranscriptSegment> committed{};
  LiveTranslation liveTranslation{};
  std::optional<LiveLine> live{};

  bool operator==(const AssemblerUpdate&) const = default;
};

class TranscriptAssembler {
 public:
  using MakeID = std::function<QUuid()>;

  // A recognised token starting this long after the last one ends the pending segment.
  static constexpr std::int64_t kPauseMs = 2'000;

  explicit TranscriptAssembler(MakeID makeID);
  // Random identifiers, as the engine uses.
  static TranscriptAssembler withRandomIds();

  AssemblerUpdate ingest(const QList<TranscriptToken>& tokens, std::int64_t streamOffsetMs);
  // Commits what is pending: none or one segment.
  QList<TranscriptSegment> flush();
  // Back to the start, with the same identifier source and a new live-translation id; whatever
  // is pending is dropped.
  void reset();

  const MakeID& makeID() const { return makeID_; }
  QUuid liveTranslationID() const { return liveTranslationID_; }
  std::int64_t streamOffsetMs() const { return streamOffsetMs_; }
  const std::optional<QString>& currentSpeaker() const { return currentSpeaker_; }
  const QString& finalOriginal() const { return finalOriginal_; }
  const QString& finalTranslation() const { return finalTranslation_; }
  // Transcript times of the pending text's first start and the last end seen.
  std::optional<std::int64_t> firstStartMs() const { return firstStartMs_; }
  std::optional<std::int64_t> lastEndMs() const { return lastEndMs_; }

 private:
  std::optional<TranscriptSegment> commitPending();
  void commitSentences(QList<TranscriptSegment>& out);
  TranscriptSegment buildSegment(QString original, std::optional<QString> translation);
  std::optional<LiveLine> liveLine() const;
  QString provisionalTranslation() const;

  MakeID makeID_;
  std::optional<QString> currentSpeaker_{};
  QString finalOriginal_{};
  QString finalTranslation_{};
  QString nonFinalOriginal_{};
  QString nonFinalTranslation_{};
  std::optional<std::int64_t> firstStartMs_{};
  std::optional<std::int64_t> lastEndMs_{};
  std::optional<LanguageCode> sourceLanguage_{};
  std::optional<LanguageCode> translationLanguage_{};
  // The languages of the last batch's provisional tokens, for a live line without final text.
  std::optional<LanguageCode> nonFinalOriginalLanguage_{};
  std::optional<LanguageCode> nonFinalTranslationLanguage_{};
  std::int64_t streamOffsetMs_ = 0;
  QUuid liveTranslationID_{};
};

}  // namespace quor
