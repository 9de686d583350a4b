#pragma once

// Lays out one caption with a writing direction chosen by its language rather than guessed from
// its characters: wrapped to a width, nothing truncated.

#include <QFont>
#include <QList>
#include <QRectF>
#include <QString>
#include <QTextLayout>

#include <memory>

namespace quor::design {

struct CaptionLayout {
  std::shared_ptr<QTextLayout> layout;  // ready to draw at (0, 0)
  QList<QRectF> lines;                  // each line's drawn rectangle (natural text width)
  double height = 0;
  double naturalWidth = 0;  // the widest line without wrapping
};

// Leading placement follows the direction: a right-to-left caption sits at the right edge.
CaptionLayout layoutCaption(const QString& text, const QFont& font, double width, bool rightToLeft,
                            bool centred);

}  // namespace quor::design
