/*
 * Lays a caption out in two passes over the same text: an unwrapped probe finds the natural width,
 * then the real layout wraps to the given width and collects each line's rectangle. Both passes
 * use the same font and direction, so the measured width fits the final text. The finished layout
 * is shared through the returned struct and can be drawn repeatedly.
 */
#include "QuorDesign/subtitle/caption_layout.h"

#include <QFontMetricsF>
#include <QTextOption>

#include <algorithm>
#include <limits>

namespace quor::design {

namespace {
double naturalWidthOf(const QString& text, const QFont& font, Qt::LayoutDirection direction) {
  QTextLayout probe(text, font);
  QTextOption option;
  option.setTextDirection(direction);
  option.setWrapMode(QTextOption::NoWrap);
  probe.setTextOption(option);
  probe.beginLayout();
  double widest = 0;
  for (QTextLine line = probe.createLine(); line.isValid(); line = probe.createLine()) {
    // The width only has to exceed any real line, so that the natural width is never limited by
    // it.
    line.setLineWidth(std::numeric_limits<float>::max() / 4);
    widest = std::max(widest, line.naturalTextWidth());
  }
  probe.endLayout();
  return widest;
}
}  // namespace

CaptionLayout layoutCaption(const QString& text, const QFont& font, double width, bool rightToLeft,
                            bool centred) {
  // Line breaks in the caption start new lines, as the text view would.
  QString shown = text;
  shown.replace(QLatin1Char('\n'), QChar::LineSeparator);

  CaptionLayout out;
  const auto direction = rightToLeft ? Qt::RightToLeft : Qt::LeftToRight;
  out.naturalWidth = naturalWidthOf(shown, font, direction);
  // An item without a width yet is laid out unwrapped, at its natural width.
  const double lineWidth = width > 0 ? width : out.naturalWidth;

  out.layout = std::make_shared<QTextLayout>(shown, font);
  QTextOption option;
  option.setTextDirection(direction);
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  // QTextLayout aligns visually, so leading is resolved against the direction here.
  option.setAlignment(centred       ? Qt::AlignHCenter
                      : rightToLeft ? (Qt::AlignRight | Qt::AlignAbsolute)
                                    : (Qt::AlignLeft | Qt::AlignAbsolute));
  out.layout->setTextOption(option);
  out.layout->setCacheEnabled(true);

  const QFontMetricsF metrics(font);
  double y = 0;
  out.layout->beginLayout();
  for (QTextLine line = out.layout->createLine(); line.isValid(); line = out.layout->createLine()) {
    line.setLineWidth(lineWidth);
    line.setPosition(QPointF(0, y));
    y += line.height();
    out.lines.append(line.naturalTextRect());
  }
  out.layout->endLayout();
  // An empty caption still takes one line, as a text view does.
  out.height = out.lines.isEmpty() ? metrics.height() : y;
  return out;
}

}  // namespace quor::design
