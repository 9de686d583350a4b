#pragma once

// The floating subtitle panel's layout values: which wrapped rows of the session's caption lines
// fit in the panel, and how tall the panel is. Text is measured with the bundled UI font, so the
// rows are the same on every machine.

#include "QuorDesign/subtitle/subtitle_types.h"

#include <QFont>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace quor {

struct SubtitlePanelMetrics {
  double pointSize = 0;
  bool hasNotice = false;
  bool operator==(const SubtitlePanelMetrics&) const = default;
};

struct SubtitlePanelHeightPolicy {
  static constexpr int rowBudget = 4;
  static constexpr double padding = 14;
  static constexpr double pairSpacing = 8;
  static constexpr double originalScale = 0.8;
  static constexpr double noticeSpacing = 8;
  static constexpr double noticePointSize = 14;

  double base = 0;     // the user's height
  double current = 0;  // the panel's present height
  double content = 0;  // the height the caption view reports
  SubtitlePanelMetrics metrics;
  bool operator==(const SubtitlePanelHeightPolicy&) const = default;

  // The height of one semibold row of the bundled font at a point size.
  static double lineHeight(double pointSize);
  // Four rows, the padding and three gaps, and the notice row when one is shown.
  double maximum() const;
  // The content height held between the user's height and the maximum (the user's height wins);
  // none when it is within `tolerance` of the present height.
  std::optional<double> targetHeight(double tolerance) const;
};

namespace SubtitlePanelLines {
// The translation's font and the original's at a caption point size.
QFont translationFont(double pointSize);
QFont originalFont(double pointSize);
// The rows of a text broken to a width, trimmed; blank rows dropped.
QStringList wrappedLines(const QString& text, double width, const QFont& font);
// Of `lines` (oldest first), the newest rows that fit in the row budget: newest line first, its
// translation before its original, the last rows of each text kept. Oldest first again.
QList<design::SubtitleLine> panelLines(const QList<design::SubtitleLine>& lines, bool showsOriginal,
                                       double width, double pointSize);
}  // namespace SubtitlePanelLines

}  // namespace quor
