#pragma once

// What the keyboard components (IceFocusTrap, IceFocusSuccessor, IceListKeyboard) read of the
// items around the keyboard: popups, how a control got the keys, and the scrolling areas a
// control sits in.

#include <QQuickItem>

namespace quor::design::focus {

// Whether the item is the root item of a popup. Qt Quick offers no C++ interface for popups: a
// popup is the QObject parent of its root item, which lives in the window's overlay.
bool isPopupRoot(const QQuickItem* item);
// The item a popup hangs from (its `parent` property, as Popup names it in QML), when `item` is a
// popup's root item; null otherwise.
QQuickItem* popupAnchor(const QQuickItem* item);
// The item that holds `item`: a popup's root is held by the item the popup hangs from.
QQuickItem* holder(const QQuickItem* item);
// Whether the item lies in a popup.
bool inPopup(const QQuickItem* item);
// Whether `item` is `container` or lies inside it, through the popups on the way.
bool isInside(const QQuickItem* item, const QQuickItem* container);

// How the item got the keys: controls keep it, plain items do not (null gives "other").
Qt::FocusReason focusReasonOf(const QQuickItem* item);

// A scrolling area: Flickable and everything built on it mark themselves as viewports.
bool isViewport(const QQuickItem* item);
// Scrolls the viewport the least that brings the item wholly into it, with `margin` to spare
// on either side (room for a focus ring) and clear of the `covered` height at its bottom (what is
// drawn over it there); an item taller than that shows its top. It scrolls no further than the
// content and the viewport's margins reach.
void scrollIntoView(const QQuickItem* item, QQuickItem* viewport, qreal margin = 0,
                    qreal covered = 0);
// Scrolls every scrolling area that holds the item, up to (not past) `outermost`, so it shows.
void scrollIntoViews(const QQuickItem* item, const QQuickItem* outermost, qreal margin);

}  // namespace quor::design::focus
