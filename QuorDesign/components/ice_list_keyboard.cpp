#include "QuorDesign/components/ice_list_keyboard.h"

#include "QuorDesign/components/ice_focus_items.h"

#include <QtQml/qqml.h>
#include <QFocusEvent>
#include <QKeyEvent>

#include <algorithm>
#include <ranges>

namespace quor::design {

namespace {

IceListKeyboard::Role roleOf(const QObject* item) {
  const auto* attached = qobject_cast<IceListKeyboardAttached*>(
      qmlAttachedPropertiesObject<IceListKeyboard>(item, false));
  return attached ? attached->role() : IceListKeyboard::None;
}

QString keyOf(const QObject* item) {
  const auto* attached = qobject_cast<IceListKeyboardAttached*>(
      qmlAttachedPropertiesObject<IceListKeyboard>(item, false));
  return attached ? attached->key() : QString();
}

bool canTakeKeyboard(const QQuickItem* item) { return item->isVisible() && item->isEnabled(); }

}  // namespace

IceListKeyboardAttached* IceListKeyboard::qmlAttachedProperties(QObject* object) {
  return new IceListKeyboardAttached(object);
}

void IceListKeyboardAttached::setRole(IceListKeyboard::Role role) {
  if (role_ == role) return;
  role_ = role;
  emit roleChanged();
}

void IceListKeyboardAttached::setKey(const QString& key) {
  if (key_ == key) return;
  key_ = key;
  emit keyChanged();
}

IceListKeyboard::~IceListKeyboard() {
  if (window_) window_->removeEventFilter(this);
  if (view_) view_->removeEventFilter(this);
}

void IceListKeyboard::setView(QQuickItem* view) {
  if (view_ == view) return;
  for (const auto& connection : viewConnections_) disconnect(connection);
  viewConnections_.clear();
  if (view_) view_->removeEventFilter(this);
  view_ = view;
  if (view_) {
    view_->installEventFilter(this);
    viewConnections_ << connect(view_, &QQuickItem::windowChanged, this,
                                &IceListKeyboard::watchWindow)
                     << connect(view_, &QQuickItem::heightChanged, this,
                                &IceListKeyboard::viewMoved);
    // A Flickable's scrolling; the list is named by its QML type only.
    const int moved = view_->metaObject()->indexOfSignal("contentYChanged()");
    if (moved >= 0) {
      viewConnections_ << connect(view_, view_->metaObject()->method(moved), this,
                                  metaObject()->method(metaObject()->indexOfSlot("viewMoved()")));
    }
  }
  watchWindow();
  emit viewChanged();
}

void IceListKeyboard::setCoveredBelow(qreal covered) {
  if (qFuzzyCompare(coveredBelow_, covered)) return;
  coveredBelow_ = covered;
  emit coveredBelowChanged();
  // What covers the bottom came up over the row with the keyboard (a pill its hold brought
  // up): the row moves clear of it, into the room the view makes below its content.
  if (keyRow_ && inView(keyRow_)) {
    view_->ensurePolished();
    focus::scrollIntoView(keyRow_, view_, 0, coveredBelow_);
  }
}

void IceListKeyboard::watchWindow() {
  QQuickWindow* wanted = view_ ? view_->window() : nullptr;
  if (window_ == wanted) return;
  if (window_) {
    window_->removeEventFilter(this);
    disconnect(focusConnection_);
  }
  window_ = wanted;
  if (window_) {
    window_->installEventFilter(this);
    focusConnection_ = connect(window_, &QQuickWindow::activeFocusItemChanged, this,
                               &IceListKeyboard::focusChanged);
  }
  focusChanged();
}

bool IceListKeyboard::contains(const QQuickItem* item) const {
  return view_ && item && (item == view_ || view_->isAncestorOf(item));
}

QQuickItem* IceListKeyboard::memberOf(QQuickItem* item, Role role) const {
  for (QQuickItem* at = item; at && at != view_; at = at->parentItem()) {
    if (roleOf(at) == role) return at;
  }
  return nullptr;
}

void IceListKeyboard::setKeyRow(QQuickItem* row) {
  if (row) {
    lastKey_ = keyOf(row);
    lastTop_ = row->y();
    hasLast_ = true;
  }
  if (keyRow_ == row) return;
  for (const auto& connection : rowConnections_) disconnect(connection);
  rowConnections_.clear();
  keyRow_ = row;
  if (row) {
    // Rows above it come and go; a row that stops being one lets the keyboard go on.
    rowConnections_ << connect(row, &QQuickItem::yChanged, this,
                               [this, row] { lastTop_ = row->y(); });
    if (auto* attached = qobject_cast<IceListKeyboardAttached*>(
            qmlAttachedPropertiesObject<IceListKeyboard>(row, false))) {
      rowConnections_ << connect(attached, &IceListKeyboardAttached::roleChanged, this,
                                 &IceListKeyboard::focusChanged);
    }
  }
  emit keyRowChanged();
}

void IceListKeyboard::focusChanged() {
  QQuickItem* item = window_ ? window_->activeFocusItem() : nullptr;
  if (!contains(item)) {
    holding_ = false;
    handOverPending_ = false;
    setKeyRow(nullptr);
    // Coming back by Tab, the keyboard reaches the view, which picks a row in view anew.
    releaseInside(inside_);
    inside_ = nullptr;
  } else if (item == view_) {
    inside_ = nullptr;
    setKeyRow(nullptr);
    if (!holding_) scheduleHandOver();
  } else {
    holding_ = false;
    QQuickItem* row = memberOf(item, Row);
    setKeyRow(row);
    // Only a row and its declared actions hold the keyboard; the keyboard anywhere else inside
    // (a focus scope left holding it when what had it went away) goes on to a row.
    inside_ = item;
    const bool declared = row && (item == row || roleOf(item) == Action);
    if (declared && inView(row)) {
      handOverPending_ = false;
    } else {
      scheduleHandOver();
    }
  }
}

// Later, so the focus change that brought the keyboard here is over first.
void IceListKeyboard::scheduleHandOver() {
  if (handOverPending_) return;
  handOverPending_ = true;
  QMetaObject::invokeMethod(this, &IceListKeyboard::handOver, Qt::QueuedConnection);
}

void IceListKeyboard::handOver() {
  // A scroll that took the row away hands the keyboard on by its own rule, and then here.
  if (!handOverPending_ || keepPending_) return;
  handOverPending_ = false;
  const Entry entry = entry_;
  entry_ = Entry::forward;
  QQuickItem* item = window_ ? window_->activeFocusItem() : nullptr;
  if (!contains(item)) {
    // Gone elsewhere meanwhile.
  } else if (item == view_) {
    if (!holding_ && enterRows() && entry == Entry::backward && keyRow_) {
      const auto actions = actionsOf(keyRow_);
      if (!actions.isEmpty()) give(actions.last(), Qt::BacktabFocusReason);
    }
  } else if (keyRow_ && inView(keyRow_)) {
    // Declared, it stays; anything else in the row gives the keyboard to the row.
    if (item != keyRow_.data() && roleOf(item) != Action) give(keyRow_, Qt::TabFocusReason);
  } else if (!enterRows()) {
    keepOnView();
  }
}

void IceListKeyboard::viewMoved() {
  if (!keyRow_ || !view_) return;
  // Where the row went, while it is still there: the list may release it once laid out.
  const QRectF at =
      keyRow_->mapRectToItem(view_, QRectF(0, 0, keyRow_->width(), keyRow_->height()));
  if (at.bottom() > 0 && at.top() < view_->height()) return;
  keepAbove_ = at.bottom() <= 0;
  if (keepPending_) return;
  keepPending_ = true;
  QMetaObject::invokeMethod(this, &IceListKeyboard::keepInView, Qt::QueuedConnection);
}

void IceListKeyboard::keepInView() {
  keepPending_ = false;
  if (!view_ || !window_) return;
  view_->ensurePolished();
  QQuickItem* item = window_->activeFocusItem();
  if (!contains(item)) return;
  if (keyRow_ && inView(keyRow_) && (item == keyRow_.data() || roleOf(item) == Action)) return;
  if (item == view_ && holding_) return;
  const auto rows = rowsInView();
  if (rows.isEmpty()) {
    keepOnView();
  } else {
    give(keepAbove_ ? rows.first() : rows.last(), Qt::TabFocusReason);
  }
  if (handOverPending_) handOver();
}

bool IceListKeyboard::inView(const QQuickItem* row) const {
  if (!view_ || !row) return false;
  const QRectF at = row->mapRectToItem(view_, QRectF(0, 0, row->width(), row->height()));
  return at.bottom() > 0 && at.top() < view_->height();
}

// The rows the view holds now, top to bottom.
static QList<QQuickItem*> memberRows(QQuickItem* view) {
  QList<QQuickItem*> rows;
  if (!view) return rows;
  auto* content = view->property("contentItem").value<QQuickItem*>();
  if (!content) content = view;
  const auto children = content->childItems();
  for (QQuickItem* child : children) {
    if (roleOf(child) == IceListKeyboard::Row && canTakeKeyboard(child)) rows << child;
  }
  std::stable_sort(rows.begin(), rows.end(),
                   [](const QQuickItem* a, const QQuickItem* b) { return a->y() < b->y(); });
  return rows;
}

QList<QQuickItem*> IceListKeyboard::rowsInView() {
  if (!view_) return {};
  // The rows where the last scroll put them, those it brought into view built.
  view_->ensurePolished();
  QList<QQuickItem*> rows = memberRows(view_);
  rows.erase(
      std::remove_if(rows.begin(), rows.end(), [this](QQuickItem* row) { return !inView(row); }),
      rows.end());
  return rows;
}

QList<QQuickItem*> IceListKeyboard::actionsOf(QQuickItem* row) const {
  QList<QQuickItem*> actions;
  const auto walk = [&](auto&& self, QQuickItem* item) -> void {
    for (QQuickItem* child : item->childItems()) {
      if (!child->isVisible()) continue;
      if (roleOf(child) == Action && child->isEnabled()) actions << child;
      self(self, child);
    }
  };
  if (row) walk(walk, row);
  return actions;
}

QQuickItem* IceListKeyboard::entryRow() {
  const auto rows = rowsInView();
  if (rows.isEmpty()) return nullptr;
  if (hasLast_) {
    const auto all = memberRows(view_);
    const auto kept = std::find_if(all.begin(), all.end(), [this](QQuickItem* row) {
      return !lastKey_.isEmpty() && keyOf(row) == lastKey_;
    });
    if (kept != all.end()) {
      if (inView(*kept)) return *kept;
    } else {
      // The row is gone: the one that moved up into its place.
      for (QQuickItem* row : rows) {
        if (std::abs(row->y() - lastTop_) < 0.5) return row;
      }
    }
  }
  for (QQuickItem* row : std::views::reverse(rows)) {
    const QRectF at = row->mapRectToItem(view_, QRectF(0, 0, row->width(), row->height()));
    if (at.top() >= -0.5 && at.bottom() <= view_->height() - coveredBelow_ + 0.5) return row;
  }
  return rows.last();
}

bool IceListKeyboard::enterRows() {
  QQuickItem* row = entryRow();
  if (!row) return false;
  give(row, Qt::TabFocusReason);
  // A row partly out of view would take the keyboard with its actions out of sight. Scrolled
  // once it has the keyboard, clear of what its having it brings up over the view.
  focus::scrollIntoView(row, view_, 0, coveredBelow_);
  return true;
}

bool IceListKeyboard::focusEdgeRow(bool first) {
  const auto rows = rowsInView();
  if (rows.isEmpty()) return false;
  give(first ? rows.first() : rows.last(), Qt::TabFocusReason);
  return true;
}

void IceListKeyboard::releaseInside(QQuickItem* item) {
  for (QQuickItem* at = item; at && at != view_ && contains(at); at = at->parentItem()) {
    if (at->hasFocus()) at->setFocus(false);
  }
}

void IceListKeyboard::keepOnView() {
  if (!view_ || !window_) return;
  releaseInside(window_->activeFocusItem());
  give(view_, Qt::OtherFocusReason);
}

void IceListKeyboard::holdOnView() {
  if (!view_) return;
  holding_ = true;
  keepOnView();
  handOverPending_ = false;
}

void IceListKeyboard::give(QQuickItem* item, Qt::FocusReason reason) {
  if (item) item->forceActiveFocus(reason);
}

bool IceListKeyboard::moveTab(bool forward) {
  QQuickItem* item = window_->activeFocusItem();
  QQuickItem* row = memberOf(item, Row);
  if (!row) return false;
  QList<QQuickItem*> stops{row};
  stops << actionsOf(row);
  qsizetype at = 0;
  for (QQuickItem* walk = item; walk && walk != row; walk = walk->parentItem()) {
    const auto found = stops.indexOf(walk);
    if (found >= 0) {
      at = found;
      break;
    }
  }
  const qsizetype next = at + (forward ? 1 : -1);
  if (next >= 0 && next < stops.size()) {
    give(stops[next], forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
  } else {
    tabOut(forward);
  }
  return true;
}

void IceListKeyboard::tabOut(bool forward) {
  // The window's Tab order from the view, past whatever inside it takes Tab: what follows the
  // list (an item drawn over it counts) or what precedes it.
  QQuickItem* next = view_;
  for (int step = 0; step < 10000; ++step) {
    next = next->nextItemInFocusChain(forward);
    if (!next || next == view_) return;
    if (!contains(next)) {
      give(next, forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
      return;
    }
  }
}

bool IceListKeyboard::moveRow(bool down) {
  QQuickItem* row = keyRow_;
  if (!row) return false;
  view_->ensurePolished();
  const auto neighbour = [&]() -> QQuickItem* {
    const auto rows = memberRows(view_);
    const auto at = rows.indexOf(row);
    const qsizetype next = at + (down ? 1 : -1);
    return at < 0 || next < 0 || next >= rows.size() ? nullptr : rows[next];
  };
  QQuickItem* next = neighbour();
  if (!next) {
    // The list builds the rows beyond its edges later: show a point past the row's edge, which
    // builds the row there, if the list goes on.
    const QRectF at = row->mapRectToItem(view_, QRectF(0, 0, row->width(), row->height()));
    const qreal step = down ? at.bottom() - view_->height() + 1 : at.top() - 1;
    const qreal y = view_->property("contentY").toReal();
    const qreal origin = view_->property("originY").toReal();
    const qreal end = origin + view_->property("contentHeight").toReal() - view_->height();
    if ((down ? step > 0 : step < 0) && y + step >= origin && y + step <= end) {
      view_->setProperty("contentY", y + step);
      view_->ensurePolished();
      next = neighbour();
    }
  }
  if (!next) return false;
  give(next, Qt::TabFocusReason);
  focus::scrollIntoView(next, view_, 0, coveredBelow_);
  return true;
}

bool IceListKeyboard::eventFilter(QObject* watched, QEvent* event) {
  if (watched == view_ && event->type() == QEvent::FocusIn) {
    entry_ = static_cast<QFocusEvent*>(event)->reason() == Qt::BacktabFocusReason ? Entry::backward
                                                                                  : Entry::forward;
    return false;
  }
  if (watched != window_ || event->type() != QEvent::KeyPress) return false;
  const auto* key = static_cast<QKeyEvent*>(event);
  if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return false;
  QQuickItem* item = window_->activeFocusItem();
  if (!contains(item)) return false;
  const bool backtab = key->key() == Qt::Key_Backtab ||
                       (key->key() == Qt::Key_Tab && (key->modifiers() & Qt::ShiftModifier));
  const bool tab = !backtab && key->key() == Qt::Key_Tab;
  const bool upDown = key->key() == Qt::Key_Up || key->key() == Qt::Key_Down;
  if (item == view_) {
    // On the view itself Tab leaves as the window's order has it; Up and Down enter the rows.
    return upDown && enterRows();
  }
  if (!keyRow_) return false;
  if (tab || backtab) return moveTab(tab);
  if (upDown) {
    moveRow(key->key() == Qt::Key_Down);
    return true;
  }
  return false;
}

}  // namespace quor::design
