/*
 * Maps transcript segments to display rows and keeps them between calls. The one-shot builders and
 * the cache both go through `RowBuilder`, so a segment gives the same row by either path; the live
 * line is mapped separately but shares the text and speaker rules. The cache recognises its rows
 * by their count and last id alone, then builds just the tail or starts again. Segments that
 * already have a row must therefore stay unchanged while their ids do.
 */
#include "conversation_rows.h"

#include "QuorFeatures/settings/language_names.h"

#include <QHash>

#include <type_traits>

namespace quor {

namespace {

constexpr auto kSpeakerKey = "desktop.speaker";

// One per build call: display names are looked up once per language.
class RowBuilder {
 public:
  // Keeps references to the time zone, localizer and language, so a builder must not outlive its
  // arguments. The display locale is read once here, so the rows of one builder name languages in
  // the same locale.
  RowBuilder(const QTimeZone& timeZone, const Localizer& localizer, const QString& language)
      : timeZone_(timeZone),
        localizer_(localizer),
        language_(language),
        displayLocale_(LanguageNames::currentLocale()) {}

  // Set `showOriginal` before the first call; it is read for each segment. Speaker, language,
  // time, original and translation are filled independently, and one that is missing leaves its
  // field empty.
  ConversationRowModel build(const TranscriptSegment& segment,
                             const std::optional<QDateTime>& start) {
    ConversationRowModel row;
    row.id = segment.id;
    std::tie(row.original, row.translation) =
        ConversationRowModel::texts(segment.original, segment.translation, showOriginal);
    row.speakerLabel =
        ConversationRowModel::makeSpeakerLabel(segment.speaker, localizer_, language_);
    if (segment.original.language) row.languageName = name(*segment.original.language);
    // The instant is converted to the builder's zone before formatting: 13:05:09 UTC shown in a
    // UTC+2 zone gives "15:05:09".
    if (start) {
      // ASCII digits and a 24-hour clock whatever the user's locale says.
      row.time = start->toTimeZone(timeZone_).toString(QStringLiteral("HH:mm:ss"));
    }
    return row;
  }

  bool showOriginal = false;

 private:
  QString name(const LanguageCode& code) {
    auto it = names_.find(code.rawValue);
    if (it == names_.end()) {
      // `insert` returns the new entry's iterator, so `it` is valid on both paths.
      it = names_.insert(code.rawValue, LanguageNames::localizedName(code, displayLocale_));
    }
    return *it;
  }

  const QTimeZone& timeZone_;
  const Localizer& localizer_;
  const QString& language_;
  QString displayLocale_;
  QHash<QString, QString> names_;
};

}  // namespace

// Output order and count match `segments`. An empty list returns before a builder, and so a locale
// lookup, is made.
std::vector<ConversationRowModel> ConversationRowModel::rows(
    const std::vector<TranscriptSegment>& segments, const StartLookup& start, bool showOriginal,
    const QTimeZone& timeZone, const Localizer& localizer, const QString& language) {
  std::vector<ConversationRowModel> out;
  if (segments.empty()) return out;
  RowBuilder builder(timeZone, localizer, language);
  builder.showOriginal = showOriginal;
  out.reserve(segments.size());
  for (const auto& segment : segments) {
    // An empty `std::function` throws when called, so a missing lookup is tested first and gives
    // rows without a time.
    out.push_back(builder.build(segment, start ? start(segment.id) : std::nullopt));
  }
  return out;
}

// Makes a builder for this one segment, so language names are not shared between calls; `rows` is
// the cheaper path for a list.
ConversationRowModel ConversationRowModel::row(const TranscriptSegment& segment,
                                               std::optional<QDateTime> start, bool showOriginal,
                                               const QTimeZone& timeZone,
                                               const Localizer& localizer,
                                               const QString& language) {
  RowBuilder builder(timeZone, localizer, language);
  builder.showOriginal = showOriginal;
  return builder.build(segment, start);
}

ConversationRowModel ConversationRowModel::liveRow(const LiveLine& line, bool showOriginal,
                                                   const Localizer& localizer,
                                                   const QString& language) {
  ConversationRowModel row;
  row.id = liveRowID();
  row.speakerLabel = makeSpeakerLabel(line.speaker, localizer, language);
  if (line.original.language) {
    // No builder here, so the name is looked up on each update of the line.
    row.languageName = LanguageNames::localizedName(*line.original.language);
  }
  std::tie(row.original, row.translation) = texts(line.original, line.translation, showOriginal);
  return row;
}

QUuid ConversationRowModel::liveRowID() {
  static const QUuid id = QUuid::createUuid();
  return id;
}

std::optional<QString> ConversationRowModel::makeSpeakerLabel(const std::optional<QString>& speaker,
                                                              const Localizer& localizer,
                                                              const QString& language) {
  // Only an absent speaker gives no label; a present but empty string still goes through the
  // localizer.
  if (!speaker) return std::nullopt;
  return localizer.textIn(language, QString::fromLatin1(kSpeakerKey), {*speaker});
}

// With original "Hallo" and translation "Hello", `showOriginal` false gives {none, "Hello"} and
// true gives both. Without a translation the original shows whatever the flag says, and two empty
// texts give {none, none}.
std::pair<std::optional<CaptionText>, std::optional<CaptionText>> ConversationRowModel::texts(
    const CaptionText& original, const std::optional<CaptionText>& translation, bool showOriginal) {
  // A translation that exists but has empty text counts as none; otherwise it would hide the
  // original and leave the row blank.
  const bool translated = translation && !translation->text.isEmpty();
  std::optional<CaptionText> shownOriginal;
  if (!original.text.isEmpty() && (!translated || showOriginal)) shownOriginal = original;
  return {shownOriginal, translated ? translation : std::nullopt};
}

// Chooses by the state's type at compile time. `Idle` has no status line, and a state type not
// named here falls through to the connecting key, so a newly added state compiles without a branch
// of its own.
std::optional<QString> ConversationTail::key(const SessionState& state) {
  return std::visit(
      [](const auto& s) -> std::optional<QString> {
        using S = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<S, SessionState::Idle>) {
          return std::nullopt;
        } else if constexpr (std::is_same_v<S, SessionState::Live>) {
          return QStringLiteral("desktop.tail.live");
        } else if constexpr (std::is_same_v<S, SessionState::Paused>) {
          return QStringLiteral("desktop.tail.paused");
        } else if constexpr (std::is_same_v<S, SessionState::Stopping>) {
          return QStringLiteral("desktop.tail.stopping");
        } else if constexpr (std::is_same_v<S, SessionState::Ended> ||
                             std::is_same_v<S, SessionState::Failed>) {
          return QStringLiteral("desktop.tail.ended");
        } else {
          return QStringLiteral("desktop.tail.connecting");
        }
      },
      state.value);
}

// The localizer is held by reference and must outlive the cache; the language and time zone are
// owned.
ConversationRowCache::ConversationRowCache(const Localizer& localizer, QString language,
                                           QTimeZone timeZone)
    : localizer_(localizer), language_(std::move(language)), timeZone_(std::move(timeZone)) {}

// The returned reference is to the cache's own vector, which the next call may extend or clear;
// copy it to keep a snapshot.
const std::vector<ConversationRowModel>& ConversationRowCache::rows(
    std::span<const TranscriptSegment> segments, bool showOriginal,
    const ConversationRowModel::StartLookup& start) {
  // The flag affects the texts of every row, so a change drops them all. On the first call
  // `showOriginal_` is unset and differs from either value, which merely clears an empty cache.
  if (showOriginal_ != showOriginal) {
    showOriginal_ = showOriginal;
    clear();
  }
  if (segments.empty()) {
    clear();
    return rows_;
  }
  const std::size_t n = rows_.size();
  // With 3 cached rows and 5 segments, the last row's id is compared with `segments[2]`; on a
  // match only indexes 3 and 4 are built. The size test comes first to keep `segments[n - 1]` in
  // range, and `n == 0` keeps `back()` off an empty vector.
  if (segments.size() >= n && (n == 0 || rows_.back().id == segments[n - 1].id)) {
    append(segments, n, showOriginal, start);
  } else {
    clear();
    append(segments, 0, showOriginal, start);
  }
  return rows_;
}

// Leaves `built_` alone, so rebuilt rows are counted again: 3 rows built, dropped and rebuilt make
// 6.
void ConversationRowCache::clear() { rows_.clear(); }

// Repeats the tests of `rows` without changing anything, so the two must be kept in step. An empty
// cache answers false because it has nothing to drop.
bool ConversationRowCache::needsRebuild(std::span<const TranscriptSegment> segments,
                                        bool showOriginal) const {
  const std::size_t n = rows_.size();
  if (n == 0) return false;
  if (showOriginal_ != showOriginal || segments.empty() || segments.size() < n) return true;
  return rows_.back().id != segments[n - 1].id;
}

// `from` must equal the number of rows already held, or rows and segments lose their matching
// indexes.
void ConversationRowCache::append(std::span<const TranscriptSegment> segments, std::size_t from,
                                  bool showOriginal,
                                  const ConversationRowModel::StartLookup& start) {
  // A render with nothing new stops here, before the cost of a builder.
  if (from >= segments.size()) return;
  RowBuilder builder(timeZone_, localizer_, language_);
  builder.showOriginal = showOriginal;
  for (std::size_t i = from; i < segments.size(); ++i) {
    rows_.push_back(builder.build(segments[i], start ? start(segments[i].id) : std::nullopt));
    ++built_;
  }
}

}  // namespace quor
