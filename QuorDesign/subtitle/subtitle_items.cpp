/*
 * Implements the caption item and the rule calls that QML makes. Every setter ignores an unchanged
 * value; a change that affects line breaks or placement runs relayout(), which rebuilds the
 * layout, publishes the implicit size and schedules a repaint. Painting then only draws the stored
 * layout.
 */
#include "QuorDesign/subtitle/subtitle_items.h"

#include "QuorDesign/subtitle/subtitle_types.h"

#include <QPainter>

namespace quor::design {

bool SubtitleRulesSingleton::isBlank(const QString& text) const {
  return SubtitleRules::isBlank(text);
}

bool SubtitleRulesSingleton::isRightToLeft(const QString& languageCode) const {
  if (languageCode.isEmpty()) return false;
  return SubtitleRules::isRightToLeft(LanguageCode::fromRaw(languageCode));
}

double SubtitleRulesSingleton::points(const QString& fontSize) const {
  return design::points(subtitleFontSizeFromString(fontSize).value_or(SubtitleFontSize::small));
}

IceCaptionText::IceCaptionText(QQuickItem* parent) : QQuickPaintedItem(parent) {
  setAntialiasing(true);
  // Gives the item an implicit height even before any property is set.
  relayout();
}

void IceCaptionText::setText(const QString& text) {
  if (text == text_) return;
  text_ = text;
  emit textChanged();
  relayout();
}

void IceCaptionText::setLanguage(const QString& language) {
  if (language == language_) return;
  language_ = language;
  emit languageChanged();
  relayout();
}

void IceCaptionText::setFont(const QFont& font) {
  if (font == font_) return;
  font_ = font;
  emit fontChanged();
  relayout();
}

void IceCaptionText::setColor(const QColor& color) {
  if (color == color_) return;
  color_ = color;
  emit colorChanged();
  // Colour is applied while painting, so a repaint is enough.
  update();
}

void IceCaptionText::setCentred(bool centred) {
  if (centred == centred_) return;
  centred_ = centred;
  emit centredChanged();
  relayout();
}

bool IceCaptionText::rightToLeft() const {
  return !language_.isEmpty() && SubtitleRules::isRightToLeft(LanguageCode::fromRaw(language_));
}

void IceCaptionText::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
  QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
  // Wrapping depends on the width alone. Ignoring height changes also keeps the implicit height
  // set by relayout() from starting another layout.
  if (newGeometry.width() != oldGeometry.width()) relayout();
}

void IceCaptionText::relayout() {
  layout_ = layoutCaption(text_, font_, width(), rightToLeft(), centred_);
  // Without an explicit width this can resize the item and re-enter relayout() through
  // geometryChange(). The nested call replaces layout_, so the height is read from the member
  // afterwards and fits the newer layout.
  setImplicitWidth(layout_.naturalWidth);
  setImplicitHeight(layout_.height);
  emit layoutChanged();
  update();
}

void IceCaptionText::paint(QPainter* painter) {
  if (!layout_.layout) return;
  painter->setPen(color_);
  layout_.layout->draw(painter, QPointF(0, 0));
}

}  // namespace quor::design
