/*
 * Wraps caption texts into rows and works out the panel height from the same fonts. panelLines
 * spends a shared row budget from the newest line backwards, breaking each text with wrappedLines
 * and keeping its tail with lastRows. SubtitlePanelHeightPolicy turns that budget into a maximum
 * height and bounds the reported content height with it.
 */
#include "QuorFeatures/app/subtitle_panel_layout.h"

#include "QuorDesign/text/ice_fonts.h"

#include <QFontMetricsF>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <cmath>

namespace quor {

namespace {

QFont uiFont(double pointSize, QFont::Weight weight) {
  design::IceFonts::ensureLoaded();
  QFont font(design::IceFonts::uiFamily());
  // Sizes are pixels equal to the design's points.
  font.setPixelSize(std::max(1, int(std::lround(pointSize))));
  font.setWeight(weight);
  return font;
}

bool isTrimmedSpace(QChar c) { return c.isSpace(); }

QString trimmed(const QString& text) {
  qsizetype start = 0;
  qsizetype end = text.size();
  while (start < end && isTrimmedSpace(text[start])) ++start;
  while (end > start && isTrimmedSpace(text[end - 1])) --end;
  return text.mid(start, end - start);
}

QString lastRows(const QStringList& rows, qsizetype count) {
  if (count <= 0) return {};
  return rows.mid(rows.size() - count).join(QLatin1Char('\n'));
}

}  // namespace

double SubtitlePanelHeightPolicy::lineHeight(double pointSize) {
  const QFontMetricsF metrics(uiFont(pointSize, QFont::DemiBold));
  return std::ceil(metrics.ascent() + metrics.descent() + metrics.leading());
}

double SubtitlePanelHeightPolicy::maximum() const {
  // At a row height of 24 this is 4 * 24 + 2 * 14 + 3 * 8 = 148. Rows are all counted at the
  // translation's size, although originals are smaller.
  double height = rowBudget * lineHeight(metrics.pointSize) + 2 * padding + 3 * pairSpacing;
  if (metrics.hasNotice) height += lineHeight(noticePointSize) + noticeSpacing;
  return height;
}

std::optional<double> SubtitlePanelHeightPolicy::targetHeight(double tolerance) const {
  // With base 100, maximum 148 and content 200 the target is 148. With base 180 and content 120
  // both inner maxima are 180, so the target is 180.
  const double target = std::min(std::max(maximum(), base), std::max(content, base));
  if (std::abs(target - current) > tolerance) return target;
  return std::nullopt;
}

namespace SubtitlePanelLines {

QFont translationFont(double pointSize) { return uiFont(pointSize, QFont::DemiBold); }

QFont originalFont(double pointSize) {
  // At 18 points this asks for 18 * 0.8 = 14.4, which uiFont rounds to 14 pixels.
  return uiFont(pointSize * SubtitlePanelHeightPolicy::originalScale, QFont::Normal);
}

QStringList wrappedLines(const QString& text, double width, const QFont& font) {
  const QString body = trimmed(text);
  if (body.isEmpty() || width <= 0) return {};
  QTextLayout layout(body, font);
  QTextOption option;
  // Like the platform's typesetter, an over-long word is broken rather than overflowing.
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  QStringList rows;
  while (true) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    // The width must be set before textLength is read, since setting it is what breaks the line.
    line.setLineWidth(width);
    // A row that takes no characters would repeat without end.
    if (line.textLength() < 1) break;
    const QString row = trimmed(body.mid(line.textStart(), line.textLength()));
    if (!row.isEmpty()) rows.append(row);
  }
  layout.endLayout();
  return rows;
}

QList<design::SubtitleLine> panelLines(const QList<design::SubtitleLine>& lines, bool showsOriginal,
                                       double width, double pointSize) {
  if (width <= 0 || pointSize <= 0) return {};
  const QFont translation = translationFont(pointSize);
  const QFont original = originalFont(pointSize);
  qsizetype budget = SubtitlePanelHeightPolicy::rowBudget;
  QList<design::SubtitleLine> result;
  for (auto it = lines.crbegin(); it != lines.crend() && budget > 0; ++it) {
    const design::SubtitleLine& line = *it;
    QStringList originalRows;
    if (showsOriginal && !design::SubtitleRules::isBlank(line.original.text)) {
      originalRows = wrappedLines(line.original.text, width, original);
    }
    QStringList translationRows;
    if (!design::SubtitleRules::isBlank(line.translation.text)) {
      translationRows = wrappedLines(line.translation.text, width, translation);
    }
    if (originalRows.isEmpty() && translationRows.isEmpty()) continue;
    // Say the newest line wraps to two translation rows and one original row: t = 2, o = 1 and one
    // row is left. An older line of the same size then gets t = 1, o = 0, showing its last
    // translation row alone, and the loop ends.
    const qsizetype t = std::min(translationRows.size(), budget);
    const qsizetype o = std::min(originalRows.size(), budget - t);
    design::SubtitleLine shown = line;
    // Also clears the original when it is hidden or got no rows.
    shown.original.text = lastRows(originalRows, o);
    shown.translation.text = lastRows(translationRows, t);
    result.prepend(shown);
    budget -= t + o;
  }
  return result;
}

}  // namespace SubtitlePanelLines

}  // namespace quor
