#include "QuorTranslate/alt_tap_watcher.h"

#include <QEvent>
#include <QKeyEvent>

namespace quor {

AltTapWatcher::~AltTapWatcher() {
  if (window_) window_->removeEventFilter(this);
}

void AltTapWatcher::setWindow(QWindow* window) {
  if (window == window_) return;
  if (window_) window_->removeEventFilter(this);
  window_ = window;
  setArmed(false);
  if (window_) window_->installEventFilter(this);
  emit windowChanged();
}

void AltTapWatcher::setArmed(bool armed) {
  if (armed == armed_) return;
  armed_ = armed;
  emit armedChanged();
}

bool AltTapWatcher::eventFilter(QObject* watched, QEvent* event) {
  if (watched != window_) return false;
  switch (event->type()) {
    case QEvent::KeyPress: {
      const auto* key = static_cast<QKeyEvent*>(event);
      if (key->isAutoRepeat()) break;
      // Whether the press of Alt itself carries its modifier differs between platforms; any
      // other modifier held makes it a chord.
      const Qt::KeyboardModifiers others =
          key->modifiers() & ~(Qt::AltModifier | Qt::KeypadModifier);
      setArmed(key->key() == Qt::Key_Alt && others == Qt::NoModifier);
      break;
    }
    case QEvent::KeyRelease: {
      const auto* key = static_cast<QKeyEvent*>(event);
      if (key->isAutoRepeat() || key->key() != Qt::Key_Alt) break;
      const bool tap = armed_;
      setArmed(false);
      if (tap) emit tapped();
      break;
    }
    case QEvent::ShortcutOverride:
      // Another key that a shortcut may take before its press arrives.
      if (static_cast<QKeyEvent*>(event)->key() != Qt::Key_Alt) setArmed(false);
      break;
    case QEvent::MouseButtonPress:
    case QEvent::Wheel:
    case QEvent::FocusOut:
      // Alt held for a click or a scroll is no tap, nor is one begun in another window.
      setArmed(false);
      break;
    default:
      break;
  }
  return false;
}

}  // namespace quor
