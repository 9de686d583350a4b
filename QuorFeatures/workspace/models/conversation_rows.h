#pragma once

// The rows of the running transcript: one value per committed segment, built by a pure mapping,
// the status line under the last row, and a cache that extends the rows as segments are
// appended, so a render never rebuilds the rows it already has.

#include "core/localization/localizer.h"
#include "core/session/session_types.h"
#include "core/session/transcript_types.h"

#include <QDateTime>
#include <QString>
#include <QTimeZone>
#include <QUuid>

#include <functional>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace quor {

struct ConversationRowModel {
  using StartLookup = std::function<std::optional<QDateTime>(const QUuid&)>;

  QUuid id{};
  std::optional<QString> speakerLabel{};
  std::optional<QString> languageName{};
  std::optional<QString> time{};  // "HH:mm:ss"
  std::optional<CaptionText> original{};
  std::optional<CaptionText> translation{};

  // `localizer` and `language` give the speaker label; language names come from the
  // application's display locale.
  static std::vector<ConversationRowModel> rows(const std::vector<TranscriptSegment>& segments,
                                                const StartLookup& start, bool showOriginal,
                                                const QTimeZone& timeZone,
                                                const Localizer& localizer,
                                                const QString& language);
  static ConversationRowModel row(const TranscriptSegment& segment, std::optional<QDateTime> start,
                                  bool showOriginal, const QTimeZone& timeZone,
                                  const Localizer& localizer, const QString& language);
  static std::optional<QString> makeSpeakerLabel(const std::optional<QString>& speaker,
                                                 const Localizer& localizer,
                                                 const QString& language);
  // The row of the line still being spoken: the same text, speaker and language rules, no time,
  // and the list's fixed live-row id.
  static ConversationRowModel liveRow(const LiveLine& line, bool showOriginal,
                                      const Localizer& localizer, const QString& language);
  // Drawn once per process, so the live row keeps its identity across updates and sessions.
  static QUuid liveRowID();
  // The original shows when it has text and either there is no translation to show or the user
  // wants both; the translation shows when it has text.
  static std::pair<std::optional<CaptionText>, std::optional<CaptionText>> texts(
      const CaptionText& original, const std::optional<CaptionText>& translation,
      bool showOriginal);

  bool operator==(const ConversationRowModel&) const = default;
};

namespace ConversationTail {
std::optional<QString> key(const SessionState& state);
}

class ConversationRowCache {
 public:
  // The time zone and interface language are taken once, at creation.
  ConversationRowCache(const Localizer& localizer, QString language,
                       QTimeZone timeZone = QTimeZone::systemTimeZone());

  const std::vector<ConversationRowModel>& rows(std::span<const TranscriptSegment> segments,
                                                bool showOriginal,
                                                const ConversationRowModel::StartLookup& start);

  // Whether `rows` with these arguments would drop the cached rows instead of only appending.
  bool needsRebuild(std::span<const TranscriptSegment> segments, bool showOriginal) const;
  // The rows as the last call left them.
  const std::vector<ConversationRowModel>& cachedRows() const { return rows_; }
  // Rows built since creation (a measure of the work the cache saved).
  std::size_t builtRows() const { return built_; }

 private:
  void clear();
  void append(std::span<const TranscriptSegment> segments, std::size_t from, bool showOriginal,
              const ConversationRowModel::StartLookup& start);

  const Localizer& localizer_;
  QString language_;
  QTimeZone timeZone_;
  std::optional<bool> showOriginal_{};
  std::vector<ConversationRowModel> rows_{};
  std::size_t built_ = 0;
};

}  // namespace quor
