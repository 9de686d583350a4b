/*
 * Answers questions about items by walking up their parents, and scrolls viewports to show an
 * item. isInside() climbs through holder(), which jumps from a popup's root to its anchor, while
 * inPopup() and scrollIntoViews() follow visual parents only. Popups and viewports are recognised
 * by class name, flags and properties, read through Qt's meta-object system.
 */
#include "QuorDesign/components/ice_focus_items.h"

#include <QVariant>

#include <algorithm>

namespace quor::design::focus {

bool isPopupRoot(const QQuickItem* item) {
  const QObject* owner = item ? item->parent() : nullptr;
  return owner && !qobject_cast<const QQuickItem*>(owner) && owner->inherits("QQuickPopup");
}

QQuickItem* popupAnchor(const QQuickItem* item) {
  if (!isPopupRoot(item)) return nullptr;
  return item->parent()->property("parent").value<QQuickItem*>();
}

// A popup without an anchor gives null, which ends the walk in isInside().
QQuickItem* holder(const QQuickItem* item) {
  return isPopupRoot(item) ? popupAnchor(item) : item->parentItem();
}

bool inPopup(const QQuickItem* item) {
  for (const QQuickItem* at = item; at; at = at->parentItem()) {
    if (isPopupRoot(at)) return true;
  }
  return false;
}

bool isInside(const QQuickItem* item, const QQuickItem* container) {
  for (const QQuickItem* at = item; at; at = holder(at)) {
    if (at == container) return true;
  }
  return false;
}

Qt::FocusReason focusReasonOf(const QQuickItem* item) {
  const QVariant reason = item ? item->property("focusReason") : QVariant();
  return reason.isValid() ? static_cast<Qt::FocusReason>(reason.toInt()) : Qt::OtherFocusReason;
}

bool isViewport(const QQuickItem* item) {
  return (item->flags() & QQuickItem::ItemIsViewport) != 0 &&
         item->metaObject()->indexOfProperty("contentY") >= 0;
}

// With contentY 100, a viewport 400 high, 50 covered and margin 4, an item shown from 340 to 380
// passes the limit of 350, so contentY becomes 100 + 380 + 4 - 350 = 134.
void scrollIntoView(const QQuickItem* item, QQuickItem* viewport, qreal margin, qreal covered) {
  const QRectF shown = item->mapRectToItem(viewport, QRectF(0, 0, item->width(), item->height()));
  const qreal y = viewport->property("contentY").toReal();
  const qreal height = viewport->height() - covered;
  qreal wanted = y;
  if (shown.top() - margin < 0 || shown.height() + 2 * margin > height) {
    wanted = y + shown.top() - margin;
  } else if (shown.bottom() + margin > height) {
    wanted = y + shown.bottom() + margin - height;
  }
  // A Flickable scrolls into its margins too: room past the content to lift its last item.
  const qreal origin = viewport->property("originY").toReal();
  const qreal lowest = origin - viewport->property("topMargin").toReal();
  // Content shorter than the viewport would put this below lowest, and std::clamp needs ordered
  // bounds.
  const qreal highest =
      std::max(lowest, origin + viewport->property("contentHeight").toReal() +
                           viewport->property("bottomMargin").toReal() - viewport->height());
  wanted = std::clamp(wanted, lowest, highest);
  if (wanted != y) viewport->setProperty("contentY", wanted);
}

// Goes from the innermost viewport outwards, as scrolling one moves the item within the next. A
// null outermost lets the walk run to the top.
void scrollIntoViews(const QQuickItem* item, const QQuickItem* outermost, qreal margin) {
  const QQuickItem* beyond = outermost ? outermost->parentItem() : nullptr;
  for (QQuickItem* at = item->parentItem(); at && at != beyond; at = at->parentItem()) {
    if (isViewport(at)) scrollIntoView(item, at, margin);
  }
}

}  // namespace quor::design::focus
