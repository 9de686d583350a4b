#pragma once

// Cuts the growing translation of the line being spoken into clause-sized chunks that can be read
// aloud while the speaker goes on. A chunk is released once it ends at a usable clause or sentence
// boundary and its end has stood unchanged long enough, or when it has grown past a length limit
// without one. Pure value: the caller passes the instant of the continuous clock with every call.
//
// A character here is an extended grapheme cluster; offsets and counts are in characters.

#include "core/async/clock.h"
#include "core/session/enum_text.h"

#include <QString>
#include <QStringList>
#include <QStringView>
#include <QUuid>

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

namespace quor {

enum class ChunkSource { final, provisional };

QString toString(ChunkSource source);
template <>
std::optional<ChunkSource> fromString<ChunkSource>(QStringView text);

struct ReadChunk {
  // Trimmed.
  QString text{};
  // final when the chunk's last unit was final; always final for a chunk from a commit.
  ChunkSource source = ChunkSource::provisional;
  // When the chunk's last unit first appeared in its present spelling; the reading lag is
  // measured from here.
  Instant firstAppearedAt{};

  bool operator==(const ReadChunk&) const = default;
};

// Units already read no longer agree with the line.
struct Mismatch {
  std::int64_t read = 0;   // units of the line released so far
  std::int64_t final = 0;  // units of the line that are final now

  bool operator==(const Mismatch&) const = default;
};

struct PlanUpdate {
  std::vector<ReadChunk> chunks{};  // in line order
  std::optional<Mismatch> mismatch{};

  bool operator==(const PlanUpdate&) const = default;
};

class ClauseChunker {
 public:
  // A word, or a single character of a wide script.
  struct Unit {
    QString text{};
    bool isFinal = false;
    // Half-open character range in the line.
    qsizetype startOffset = 0;
    qsizetype endOffset = 0;
    Instant appearedAt{};

    bool operator==(const Unit&) const = default;
  };

  struct UnitRange {
    qsizetype start = 0;
    qsizetype end = 0;

    bool operator==(const UnitRange&) const = default;
  };

  // Words a group needs to be released at a clause mark.
  static constexpr int minimumWords = 3;
  // Characters a group of at most one word needs to be released at a clause mark.
  static constexpr int minimumCharacters = 6;
  // How long the last character of a non-final unit must stand unchanged.
  static constexpr Duration provisionalStability = std::chrono::milliseconds(350);
  // Settled units without a usable boundary after which the line is cut anyway.
  static constexpr int longCutWords = 20;

  PlanUpdate accept(const QUuid& id, QStringView final, QStringView provisional, Instant now);
  // Marks every current unit released: nothing of the line so far will be read.
  void skipToEnd();

  // The units of a text, as character ranges (the text is taken as it is, not trimmed).
  static std::vector<UnitRange> unitRanges(QStringView text);
  static QStringList unitTexts(QStringView text);

  qsizetype readUnits() const { return readUnits_; }
  std::optional<QUuid> line() const { return lineID_; }
  const std::vector<Unit>& units() const { return units_; }
  QStringList unitTexts() const;
  std::vector<Instant> appearedAt() const;

  bool operator==(const ClauseChunker&) const = default;

  // The characters of a text with what the unit rules need to know of each. Shared with the
  // reading plan, which cuts committed texts by the same rules.
  struct Characters {
    // UTF-16 offsets of the character boundaries, 0 and the text's length included.
    std::vector<qsizetype> bounds{};
    std::vector<std::uint8_t> traits{};

    static Characters of(QStringView text);
    qsizetype count() const { return static_cast<qsizetype>(traits.size()); }
    std::vector<UnitRange> unitRanges() const;

    bool operator==(const Characters&) const = default;
  };

 private:
  struct Boundary {
    bool sentenceEnd = false;
    bool wide = false;
  };

  // The phases of accept(), in order.
  void startLine(const QUuid& id);
  static qsizetype finalCharacters(const QString& line, const Characters& chars,
                                   const QString& finalText);
  qsizetype keptCharacters(const QString& line, const Characters& chars) const;
  void takeLine(QString line, Characters chars, qsizetype finalLength, qsizetype keptCharacters,
                Instant now);
  std::optional<Mismatch> mismatch();
  void releaseGroups(Instant now, std::vector<ReadChunk>& out);

  std::optional<Boundary> boundary(const Unit& unit) const;
  bool followsNumber(qsizetype index) const;
  bool settled(const Unit& unit, Instant now) const;
  QStringView slice(qsizetype startOffset, qsizetype endOffset) const;
  bool longEnoughForClause(const QString& text, qsizetype startOffset, qsizetype endOffset) const;
  ReadChunk release(qsizetype first, qsizetype last);
  std::optional<qsizetype> longCut(qsizetype from, Instant now) const;

  std::optional<QUuid> lineID_{};
  std::vector<Unit> units_{};
  // The trimmed provisional text and its characters.
  QString lineText_{};
  Characters characters_{};
  QString previous_{};
  // Per character of the line: since when it has stood unchanged. Never decreases along the line.
  std::vector<Instant> settledAt_{};
  qsizetype readUnits_ = 0;
  QStringList readUnitTexts_{};
  std::optional<QStringList> lastMismatchSpelling_{};
};

}  // namespace quor
