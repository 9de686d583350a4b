#include "QuorDesign/components/ice_focus_trap.h"

#include "QuorDesign/components/ice_focus_items.h"

#include <QKeyEvent>
#include <QMetaObject>
#include <algorithm>
#include <vector>

namespace quor::design {

namespace {

// Every trap of the process, so that the ones on one window can tell which answers.
std::vector<IceFocusTrap*>& allTraps() {
  static std::vector<IceFocusTrap*> traps;
  return traps;
}

// Every modal state of the process, told when a trap opens, closes or moves.
std::vector<IceModalStateAttached*>& allModalStates() {
  static std::vector<IceModalStateAttached*> states;
  return states;
}

void modalsChanged() {
  emit IceFocusTrapChanges::instance().changed();
  // Copied: an update runs QML, which may make or drop states.
  const std::vector<IceModalStateAttached*> states = allModalStates();
  for (IceModalStateAttached* state : states) {
    const auto& now = allModalStates();
    if (std::find(now.begin(), now.end(), state) != now.end()) {
      state->refresh();
    }
  }
}

quint64 nextActivation() {
  static quint64 counter = 0;
  return ++counter;
}

}  // namespace

IceFocusTrapChanges& IceFocusTrapChanges::instance() {
  static IceFocusTrapChanges changes;
  return changes;
}

IceModalStateAttached::IceModalStateAttached(QObject* parent)
    : QObject(parent), item_(qobject_cast<QQuickItem*>(parent)) {
  allModalStates().push_back(this);
  if (item_) {
    connect(item_, &QQuickItem::windowChanged, this, &IceModalStateAttached::followWindow);
  } else if (auto* window = qobject_cast<QQuickWindow*>(parent)) {
    window_ = window;
  }
  followWindow();
}

IceModalStateAttached::~IceModalStateAttached() {
  auto& states = allModalStates();
  states.erase(std::remove(states.begin(), states.end(), this), states.end());
}

void IceModalStateAttached::followWindow() {
  if (item_) window_ = item_->window();
  refresh();
}

void IceModalStateAttached::refresh() {
  const bool open = IceFocusTrap::modalOpenOn(window_);
  if (open == open_) return;
  open_ = open;
  emit modalOpenChanged();
}

IceFocusTrap::IceFocusTrap(QObject* parent) : QObject(parent) { allTraps().push_back(this); }

IceFocusTrap::~IceFocusTrap() {
  auto& traps = allTraps();
  traps.erase(std::remove(traps.begin(), traps.end(), this), traps.end());
  if (watched_) watched_->removeEventFilter(this);
  if (active_) modalsChanged();
}

bool IceFocusTrap::modalOpenOn(const QQuickWindow* window) {
  if (!window) return false;
  return std::any_of(allTraps().begin(), allTraps().end(), [window](const IceFocusTrap* trap) {
    return trap->isOpenOn(window) && !trap->inModelessPopup();
  });
}

QList<QRectF> IceFocusTrap::openAreasOn(const QQuickWindow* window) {
  QList<QRectF> areas;
  for (const IceFocusTrap* trap : allTraps()) {
    if (!trap->isOpenOn(window)) continue;
    const QQuickItem* drawn = trap->area_ ? trap->area_.data() : trap->scope_.data();
    areas.append(drawn->mapRectToScene(QRectF(QPointF(), drawn->size())));
  }
  return areas;
}

void IceFocusTrap::setArea(QQuickItem* area) {
  if (area_ == area) return;
  area_ = area;
  emit areaChanged();
}

bool IceFocusTrap::inModelessPopup() const {
  for (const QQuickItem* at = scope_; at; at = at->parentItem()) {
    if (focus::isPopupRoot(at)) return !at->parent()->property("modal").toBool();
  }
  return false;
}

void IceFocusTrap::watchScope() {
  disconnect(scopeVisibleConnection_);
  if (scope_) {
    scopeVisibleConnection_ =
        connect(scope_, &QQuickItem::visibleChanged, this, [] { modalsChanged(); });
  }
}

void IceFocusTrap::setScope(QQuickItem* scope) {
  if (scope_ == scope) return;
  if (scope_) disconnect(windowConnection_);
  scope_ = scope;
  if (scope_) {
    windowConnection_ =
        connect(scope_, &QQuickItem::windowChanged, this, &IceFocusTrap::watchWindow);
  }
  watchScope();
  watchWindow();
  modalsChanged();
  emit scopeChanged();
}

void IceFocusTrap::setActive(bool active) {
  if (active_ == active) return;
  active_ = active;
  if (!active_ && watched_) handOver(watched_, this);
  if (active_) {
    activation_ = nextActivation();
    // The modal opens: its first control takes the keys unless the owner gives them elsewhere.
    opening_ = true;
    last_ = nullptr;
    follower_ = nullptr;
    preceder_ = nullptr;
    ordinal_ = -1;
  }
  watchWindow();
  if (active_) scheduleSettle();
  modalsChanged();
  emit activeChanged();
}

void IceFocusTrap::watchWindow() {
  QQuickWindow* wanted = active_ && scope_ ? scope_->window() : nullptr;
  if (watched_ == wanted) return;
  if (watched_) {
    watched_->removeEventFilter(this);
    disconnect(focusConnection_);
    disconnect(visibleConnection_);
  }
  watched_ = wanted;
  modalsChanged();
  if (watched_) {
    watched_->installEventFilter(this);
    focusConnection_ =
        connect(watched_, &QQuickWindow::activeFocusItemChanged, this, &IceFocusTrap::focusChanged);
    if (opening_) scheduleSettle();
  }
}

IceFocusTrap::Place IceFocusTrap::place(const QQuickItem* item) const {
  if (!scope_) return Place::outside;
  bool throughPopup = false;
  const QQuickItem* at = item;
  while (at) {
    if (at == scope_) return throughPopup ? Place::inPopup : Place::inside;
    // A popup's item lives in the window's overlay, away from the item the popup hangs from; the
    // walk goes on from that item.
    throughPopup = throughPopup || focus::isPopupRoot(at);
    at = focus::holder(at);
  }
  return Place::outside;
}

bool IceFocusTrap::isOpenOn(const QQuickWindow* window) const {
  return active_ && scope_ && scope_->window() == window && scope_->isVisible();
}

bool IceFocusTrap::answers() const {
  if (!isOpenOn(watched_)) return false;
  for (const IceFocusTrap* other : allTraps()) {
    if (other == this || !other->isOpenOn(watched_)) continue;
    // Two on one scope: the one activated last.
    if (other->scope_ == scope_) {
      if (other->activation_ > activation_) return false;
      continue;
    }
    // A modal opened inside this one answers for both.
    if (place(other->scope_) != Place::outside) return false;
    // Of two apart, the one activated last; one that holds this one inside it leaves it to us.
    if (other->place(scope_) == Place::outside && other->activation_ > activation_) return false;
  }
  return true;
}

bool IceFocusTrap::takesKeys(const QQuickItem* item) const {
  return item && item != scope_ && item->activeFocusOnTab() && item->isVisible() &&
         item->isEnabled() && place(item) == Place::inside;
}

bool IceFocusTrap::onAnEnclosingModal(const QQuickItem* item) const {
  if (!item || item->activeFocusOnTab()) return false;
  for (const IceFocusTrap* other : allTraps()) {
    if (other != this && other->isOpenOn(watched_) && other->place(scope_) != Place::outside &&
        other->place(item) != Place::outside) {
      return true;
    }
  }
  return false;
}

QQuickItem* IceFocusTrap::neighbour(QQuickItem* from, bool forward) const {
  if (!from) return nullptr;
  QQuickItem* item = from;
  QQuickItem* first = nullptr;
  while (true) {
    QQuickItem* next = item->nextItemInFocusChain(forward);
    if (!next || next == item || next == from || next == first) return nullptr;
    if (!first) first = next;
    item = next;
    if (takesKeys(item)) return item;
  }
}

QList<QQuickItem*> IceFocusTrap::controls() const {
  QList<QQuickItem*> found;
  for (QQuickItem* at = neighbour(scope_, true); at && !found.contains(at);
       at = neighbour(at, true)) {
    found.append(at);
  }
  return found;
}

bool IceFocusTrap::moveFocus(bool forward) {
  if (!scope_ || !scope_->window()) return false;
  QQuickItem* start = scope_->window()->activeFocusItem();
  if (place(start) != Place::inside) start = scope_;
  // The window's focus chain wraps around, so walking it from inside the scope reaches the
  // scope's first (or last) focusable item after its last (or first).
  QQuickItem* next = neighbour(start, forward);
  if (!next) return false;
  next->forceActiveFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
  return true;
}

void IceFocusTrap::focusChanged() {
  disconnect(visibleConnection_);
  if (!watched_ || !answers()) return;
  QQuickItem* item = watched_->activeFocusItem();
  const Place where = place(item);
  if (where == Place::inPopup) return;
  if (takesKeys(item)) {
    // Remembered now: once the control is gone, its place in the chain is gone with it. A
    // neighbour reached only by wrapping round is no neighbour.
    QQuickItem* after = neighbour(item, true);
    QQuickItem* before = neighbour(item, false);
    follower_ = after && after != neighbour(scope_, true) ? after : nullptr;
    preceder_ = before && before != neighbour(scope_, false) ? before : nullptr;
    last_ = item;
    ordinal_ = controls().indexOf(item);
    lastReason_ = focus::focusReasonOf(item);
    visibleConnection_ = connect(item, &QQuickItem::visibleChanged, this, [this, item] {
      if (!item->isVisible()) scheduleSettle();
    });
    keepInView(item);
    return;
  }
  // The keys fell onto the scope itself, a container in it, or nothing at all. Focus sent
  // outside (a shortcut) is left there: Tab brings it back.
  if (where == Place::inside || !item || item == watched_->contentItem() ||
      onAnEnclosingModal(item)) {
    scheduleSettle();
  }
}

void IceFocusTrap::scheduleSettle() {
  if (settlePending_) return;
  settlePending_ = true;
  // Later, so that whatever moved the keys has finished: the owner giving them to a control of
  // its choice, a list rebuilding its rows.
  QMetaObject::invokeMethod(this, &IceFocusTrap::settle, Qt::QueuedConnection);
}

void IceFocusTrap::handOver(const QQuickWindow* window, const IceFocusTrap* from) {
  for (IceFocusTrap* other : allTraps()) {
    if (other != from && other->watched_ == window && other->answers()) other->scheduleSettle();
  }
}

void IceFocusTrap::settle() {
  settlePending_ = false;
  if (!watched_) return;
  if (!answers()) {
    handOver(watched_, this);
    return;
  }
  QQuickItem* item = watched_->activeFocusItem();
  const Place where = place(item);
  if (where == Place::inPopup || takesKeys(item)) {
    // The control the modal opened on shows its ring, however it got the keys.
    const Qt::FocusReason reason = item ? focus::focusReasonOf(item) : Qt::OtherFocusReason;
    if (opening_ && where == Place::inside && reason != Qt::TabFocusReason &&
        reason != Qt::BacktabFocusReason && reason != Qt::ShortcutFocusReason &&
        item->metaObject()->indexOfProperty("focusReason") >= 0) {
      item->setProperty("focusReason", static_cast<int>(Qt::TabFocusReason));
      lastReason_ = Qt::TabFocusReason;
    }
    opening_ = false;
    return;
  }
  if (where == Place::outside && !opening_ && item && item != watched_->contentItem() &&
      !onAnEnclosingModal(item)) {
    return;
  }
  const bool opening = opening_;
  opening_ = false;
  QQuickItem* target = nullptr;
  if (takesKeys(last_)) {
    // Sent away onto no control while the control is still there: back to it.
    target = last_;
  } else if (takesKeys(follower_)) {
    target = follower_;
  } else if (const QList<QQuickItem*> now = controls(); ordinal_ >= 0 && !now.isEmpty()) {
    // The rows were made anew: the control now where the lost one was, else the last.
    target = now.at(std::min(ordinal_, now.size() - 1));
  } else if (takesKeys(preceder_)) {
    target = preceder_;
  } else {
    target = neighbour(scope_, true);
  }
  if (!target) return;
  // Opening draws the ring from the first frame; afterwards the keys come as they came before.
  target->forceActiveFocus(opening ? Qt::TabFocusReason : lastReason_);
}

void IceFocusTrap::keepInView(QQuickItem* item) const {
  constexpr qreal margin = 8;  // room for the focus ring
  focus::scrollIntoViews(item, scope_, margin);
}

bool IceFocusTrap::eventFilter(QObject* watched, QEvent* event) {
  if (!active_ || watched != watched_ || event->type() != QEvent::KeyPress) {
    return QObject::eventFilter(watched, event);
  }
  const auto* key = static_cast<QKeyEvent*>(event);
  // Qt moves focus only on Tab without Control or Alt; those combinations stay with the items.
  if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return false;
  const bool backward = key->key() == Qt::Key_Backtab ||
                        (key->key() == Qt::Key_Tab && (key->modifiers() & Qt::ShiftModifier));
  if (!backward && key->key() != Qt::Key_Tab) return false;
  if (!answers()) return false;
  if (place(watched_->activeFocusItem()) == Place::inPopup) return false;
  moveFocus(!backward);
  return true;
}

}  // namespace quor::design
