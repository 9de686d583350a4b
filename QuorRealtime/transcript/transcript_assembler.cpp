/*
 * Builds committed segments and a live line from successive batches of tokens. Final text piles up
 * across calls of ingest, while provisional text lasts only until the next batch. Pending final
 * text becomes a segment on a speaker change, after a pause, when a translated sentence is
 * complete, or on flush. buildSegment reads the speaker, languages and times from shared members,
 * so a commit has to come before the token that caused it updates them.
 */
#include "QuorRealtime/transcript/transcript_assembler.h"

#include "QuorRealtime/transcript/sentence_splitter.h"
#include "core/text/text.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace quor {

namespace {

// Service times are any JSON integers: near the 64-bit limit the offset must not wrap.
std::int64_t saturatingAdd(std::int64_t a, std::int64_t b) {
  std::int64_t r = 0;
  if (__builtin_add_overflow(a, b, &r)) {
    // Addition overflows only when both operands have the same sign, so the sign of b alone tells
    // which limit was passed.
    return b > 0 ? std::numeric_limits<std::int64_t>::max()
                 : std::numeric_limits<std::int64_t>::min();
  }
  return r;
}

// Keeps the pause check sound for extreme times: a huge gap stays huge instead of wrapping to a
// negative one. Taking away a negative b can only overflow upwards, a positive one only downwards.
std::int64_t saturatingSub(std::int64_t a, std::int64_t b) {
  std::int64_t r = 0;
  if (__builtin_sub_overflow(a, b, &r)) {
    return b < 0 ? std::numeric_limits<std::int64_t>::max()
                 : std::numeric_limits<std::int64_t>::min();
  }
  return r;
}

QString trimmed(QStringView text) { return text::trimmedContext(text); }

}  // namespace

// makeID_ has to be declared before liveTranslationID_ in the class: members are initialised in
// declaration order, and the second is made by calling the first.
TranscriptAssembler::TranscriptAssembler(MakeID makeID)
    : makeID_(std::move(makeID)), liveTranslationID_(makeID_()) {}

TranscriptAssembler TranscriptAssembler::withRandomIds() {
  return TranscriptAssembler([] { return QUuid::createUuid(); });
}

// The new assembler is complete before it is assigned, so moving makeID_ out of this object first
// does no harm. The ID maker carries on with its state, and the live translation gets a new ID.
void TranscriptAssembler::reset() { *this = TranscriptAssembler(std::move(makeID_)); }

AssemblerUpdate TranscriptAssembler::ingest(const QList<TranscriptToken>& tokens,
                                            std::int64_t streamOffsetMs) {
  // Kept for buildSegment, also when it is called from flush, as the time of text whose tokens
  // gave none.
  streamOffsetMs_ = streamOffsetMs;
  // Provisional text is replaced, not added to: whatever this batch does not repeat is gone, even
  // when the batch is empty.
  nonFinalOriginal_.clear();
  nonFinalTranslation_.clear();
  nonFinalOriginalLanguage_.reset();
  nonFinalTranslationLanguage_.reset();
  AssemblerUpdate update;

  for (const auto& token : tokens) {
    if (token.speaker) {
      // Pending text is committed while currentSpeaker_ still names the old speaker. A token
      // without a speaker never gets here and counts as the current speaker's.
      if (currentSpeaker_ && *currentSpeaker_ != *token.speaker) {
        if (!finalOriginal_.isEmpty() || !finalTranslation_.isEmpty()) {
          if (auto segment = commitPending()) update.committed.push_back(std::move(*segment));
          sourceLanguage_.reset();
          translationLanguage_.reset();
        }
      }
      currentSpeaker_ = token.speaker;
    }

    // Translation tokens leave the times alone: start, end and the pause check come from final
    // original tokens only.
    if (token.kind == TokenKind::translation) {
      if (token.isFinal) {
        SentenceSplitter::appendPiece(finalTranslation_, token.text);
        if (token.language) translationLanguage_ = token.language;
      } else {
        SentenceSplitter::appendPiece(nonFinalTranslation_, token.text);
        if (token.language) nonFinalTranslationLanguage_ = token.language;
      }
      continue;
    }

    if (!token.isFinal) {
      SentenceSplitter::appendPiece(nonFinalOriginal_, token.text);
      // The source language wins over the token's own language, here and for final tokens below.
      if (token.sourceLanguage) {
        nonFinalOriginalLanguage_ = token.sourceLanguage;
      } else if (token.language) {
        nonFinalOriginalLanguage_ = token.language;
      }
      continue;
    }
    std::optional<std::int64_t> start;
    if (token.startMs) start = saturatingAdd(*token.startMs, streamOffsetMs);
    // Both times include their stream offset, so the gap can be measured across streams. With a
    // last end of 9000, a token starting at 500 under an offset of 10000 gives 10500 - 9000 =
    // 1500, which is compared with kPauseMs. Pending original text is required, so a translation
    // alone is not cut by a pause.
    if (lastEndMs_ && start && saturatingSub(*start, *lastEndMs_) >= kPauseMs &&
        !finalOriginal_.isEmpty()) {
      if (auto segment = commitPending()) update.committed.push_back(std::move(*segment));
    }
    SentenceSplitter::appendPiece(finalOriginal_, token.text);
    // The first final token with a start time since the last reset sets this; if this token has
    // none, the next one tries again.
    if (!firstStartMs_) firstStartMs_ = start;
    // A token without an end leaves the earlier value, and commits do not clear it either.
    if (token.endMs) lastEndMs_ = saturatingAdd(*token.endMs, streamOffsetMs);
    if (token.sourceLanguage) {
      sourceLanguage_ = token.sourceLanguage;
    } else if (token.language) {
      sourceLanguage_ = token.language;
    }
  }

  // Runs after the whole batch, so a full stop and a closing quote that arrive as separate tokens
  // can still be seen as one sentence end.
  commitSentences(update.committed);
  // Leftover white space does not start a line: its time is forgotten, so the next final token
  // sets the start.
  if (trimmed(finalOriginal_).isEmpty()) firstStartMs_.reset();

  // Made after the commits, so it shows only what is still pending, under the ID that belongs to
  // it.
  update.liveTranslation = LiveTranslation(liveTranslationID_, trimmed(finalTranslation_),
                                           provisionalTranslation(), translationLanguage_);
  update.live = liveLine();
  return update;
}

// Provisional text is dropped, never committed. Pending final text goes out as one segment even if
// its sentence is unfinished; with none pending the list is empty.
QList<TranscriptSegment> TranscriptAssembler::flush() {
  nonFinalOriginal_.clear();
  nonFinalTranslation_.clear();
  nonFinalOriginalLanguage_.reset();
  nonFinalTranslationLanguage_.reset();
  QList<TranscriptSegment> out;
  if (auto segment = commitPending()) out.push_back(std::move(*segment));
  return out;
}

// Reads the shared state but clears none of it: the caller must remove the committed text and
// reset firstStartMs_ where needed.
TranscriptSegment TranscriptAssembler::buildSegment(QString original,
                                                    std::optional<QString> translation) {
  TranscriptSegment segment;
  segment.id = makeID_();
  segment.speaker = currentSpeaker_;
  segment.original = CaptionText{std::move(original), sourceLanguage_};
  if (translation) segment.translation = CaptionText{std::move(*translation), translationLanguage_};
  segment.startMs = firstStartMs_.value_or(streamOffsetMs_);
  // With a kept end of 4000 and a start of 5000, the segment runs from 5000 to 5000. With no times
  // at all, both are the stream offset.
  const std::int64_t end = lastEndMs_ ? *lastEndMs_ : firstStartMs_.value_or(streamOffsetMs_);
  // A kept end from before a commit can lie before a later start that had no end of its own.
  segment.endMs = std::max(end, segment.startMs);
  return segment;
}

// Commits all pending final text as one segment, in which one side may be empty. If both sides
// trim to nothing it returns early and changes no state, so the live translation keeps its ID.
std::optional<TranscriptSegment> TranscriptAssembler::commitPending() {
  QString original = trimmed(finalOriginal_);
  QString translation = trimmed(finalTranslation_);
  if (original.isEmpty() && translation.isEmpty()) return std::nullopt;
  auto segment = buildSegment(
      std::move(original),
      translation.isEmpty() ? std::nullopt : std::optional<QString>(std::move(translation)));
  finalOriginal_.clear();
  finalTranslation_.clear();
  // An ID lasts as long as its live text; what follows a commit is a new text and needs a new one.
  liveTranslationID_ = makeID_();
  firstStartMs_.reset();
  return segment;
}

// Complete translated sentences drive this commit, paired with the recognised ones by position.
// With 2 translated and 3 recognised sentences, two segments go out and the third stays in
// finalOriginal_ until its translation is complete. Recognised sentences alone commit nothing.
void TranscriptAssembler::commitSentences(QList<TranscriptSegment>& out) {
  auto translated = SentenceSplitter::split(finalTranslation_);
  const auto n = translated.complete.size();
  if (n == 0) return;
  const auto ranges = SentenceSplitter::sentenceRanges(finalOriginal_);
  const auto m = static_cast<qsizetype>(ranges.size());

  // With 2 translated sentences but 1 recognised, pairing would leave a translation without its
  // original, so a single segment takes both.
  if (m < n) {
    // The translation is ahead of the recognised text: all of it goes with what was recognised.
    out.push_back(buildSegment(trimmed(finalOriginal_), translated.complete.join(u' ')));
    finalOriginal_.clear();
  } else {
    // Segments cut in one call share the same start and end, since times are kept for the pending
    // text as a whole and not per sentence.
    for (qsizetype i = 0; i < n; ++i) {
      const auto& r = ranges[static_cast<size_t>(i)];
      out.push_back(
          buildSegment(trimmed(QStringView(finalOriginal_).sliced(r.begin, r.end - r.begin)),
                       translated.complete[i]));
    }
    // n is at least 1 here and no more than m, so the index is valid. The rest keeps its leading
    // space, which trimmed removes when the text is used.
    finalOriginal_ = finalOriginal_.sliced(ranges[static_cast<size_t>(n - 1)].end);
  }
  finalTranslation_ = std::move(translated.remainder);
  liveTranslationID_ = makeID_();
  // When original text is left over, its start time stays that of the text just committed.
  if (trimmed(finalOriginal_).isEmpty()) firstStartMs_.reset();
}

// Both parts are trimmed and joined by exactly one space, whereas liveLine joins them through
// appendPiece. An empty part adds no space.
QString TranscriptAssembler::provisionalTranslation() const {
  const QString final = trimmed(finalTranslation_);
  const QString pending = trimmed(nonFinalTranslation_);
  if (final.isEmpty()) return pending;
  if (pending.isEmpty()) return final;
  return final + u' ' + pending;
}

std::optional<LiveLine> TranscriptAssembler::liveLine() const {
  // The provisional text goes on from the final text as the next piece would.
  QString original = finalOriginal_;
  // Works on a copy, so provisional text never gets into finalOriginal_.
  SentenceSplitter::appendPiece(original, nonFinalOriginal_);
  original = trimmed(original);
  QString translation = finalTranslation_;
  SentenceSplitter::appendPiece(translation, nonFinalTranslation_);
  translation = trimmed(translation);
  if (original.isEmpty() && translation.isEmpty()) return std::nullopt;
  // The kept languages belong to the last final text, which may be the previous line's (a
  // sentence commit or a speaker change keeps them): a line only spoken provisionally so far is
  // in the language its provisional tokens give.
  const auto language = [](const QString& final, const std::optional<LanguageCode>& kept,
                           const std::optional<LanguageCode>& provisional) {
    // With "en" kept and "fr" provisional, a line without final text shows "fr"; once final text
    // is pending, the kept language is used.
    return trimmed(final).isEmpty() && provisional ? provisional : kept;
  };
  return LiveLine{
      currentSpeaker_,
      CaptionText{std::move(original),
                  language(finalOriginal_, sourceLanguage_, nonFinalOriginalLanguage_)},
      CaptionText{std::move(translation),
                  language(finalTranslation_, translationLanguage_, nonFinalTranslationLanguage_)}};
}

}  // namespace quor
