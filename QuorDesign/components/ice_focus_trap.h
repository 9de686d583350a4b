#pragma once

// Keeps the keyboard inside a modal: while active, Tab and Shift+Tab move keyboard focus only
// among the focusable items under `scope`, wrapping at either end, and pull focus back into the
// scope when it has strayed. Watches the scope's window, so it catches the keys before any item
// does. A popup opened from inside the scope (a picker, a menu) counts as inside it and keeps its
// own Tab order: the keys are left to it.
//
// It also keeps the keyboard on a control: when the trap becomes active, or when the control that
// had the keys goes away (hidden, disabled, destroyed) and leaves them on the scope or on nothing,
// the keys go to the control that followed it (else the one before it, else the scope's first),
// and the first control takes them with its ring when the modal opens. A control that takes the
// keys inside a scrolling area is scrolled into view.
//
// Several traps may be active on one window (a dialog inside a sheet): the innermost, or of two
// apart the one activated last, answers; the others leave the keys to it.
//
// `IceFocusTrap.modalOpen`, read on any item (or window), holds while a modal's trap is active on
// its window, so that what lies outside the modal (the window's own chrome and shortcuts) can stand
// still meanwhile. A trap inside a popup that is not modal (a popover) opens no modal.

#include <QtQml/qqmlregistration.h>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRectF>

namespace quor::design {

// Whether a modal is open on the window of the object it is attached to.
class IceModalStateAttached : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool modalOpen READ modalOpen NOTIFY modalOpenChanged)
  QML_ANONYMOUS
 public:
  explicit IceModalStateAttached(QObject* parent);
  ~IceModalStateAttached() override;

  bool modalOpen() const { return open_; }
  // Reads the window's modals again.
  void refresh();

 signals:
  void modalOpenChanged();

 private:
  void followWindow();

  QPointer<QQuickItem> item_;
  QPointer<QQuickWindow> window_;
  bool open_ = false;
};

// Tells, for every window at once, that a trap opened, closed or moved.
class IceFocusTrapChanges : public QObject {
  Q_OBJECT
 public:
  static IceFocusTrapChanges& instance();

 signals:
  void changed();
};

class IceFocusTrap : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_ATTACHED(IceModalStateAttached)
  Q_PROPERTY(QQuickItem* scope READ scope WRITE setScope NOTIFY scopeChanged)
  Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
  // What the modal draws on the window (a dialog's card over its backdrop); the scope when unset.
  Q_PROPERTY(QQuickItem* area READ area WRITE setArea NOTIFY areaChanged)
 public:
  explicit IceFocusTrap(QObject* parent = nullptr);
  ~IceFocusTrap() override;

  QQuickItem* scope() const { return scope_; }
  void setScope(QQuickItem* scope);
  bool active() const { return active_; }
  void setActive(bool active);
  QQuickItem* area() const { return area_; }
  void setArea(QQuickItem* area);

  // Moves focus to the next (or previous) focusable item inside the scope; false when there is
  // none to move to.
  Q_INVOKABLE bool moveFocus(bool forward);
  // Whether the item is the scope or lies inside it, or in a popup opened from inside it.
  Q_INVOKABLE bool contains(QQuickItem* item) const { return place(item) != Place::outside; }

  // Whether a modal's trap is active on the window.
  static bool modalOpenOn(const QQuickWindow* window);
  // The areas, in the window's coordinates, of the modals and popovers open on it.
  static QList<QRectF> openAreasOn(const QQuickWindow* window);
  static IceModalStateAttached* qmlAttachedProperties(QObject* object) {
    return new IceModalStateAttached(object);
  }

 signals:
  void scopeChanged();
  void activeChanged();
  void areaChanged();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  enum class Place { outside, inside, inPopup };

  void watchWindow();
  Place place(const QQuickItem* item) const;
  // Whether this trap answers for its window now, among all the traps active on it.
  bool answers() const;
  bool isOpenOn(const QQuickWindow* window) const;
  // Whether the scope lies in a popup that lets the window behind it be used.
  bool inModelessPopup() const;
  // Follows the scope's visibility, which opens and closes the modal too.
  void watchScope();
  // The scope's controls in Tab order.
  QList<QQuickItem*> controls() const;
  // The next (or previous) control inside the scope from `from`, or null.
  QQuickItem* neighbour(QQuickItem* from, bool forward) const;
  bool takesKeys(const QQuickItem* item) const;
  // Whether the keys lie on no control of a modal that holds this one (a sheet behind its dialog).
  bool onAnEnclosingModal(const QQuickItem* item) const;
  void focusChanged();
  void scheduleSettle();
  // This trap closed, or no longer answers: the one that answers now on `window` looks after
  // the keys.
  static void handOver(const QQuickWindow* window, const IceFocusTrap* from);
  void settle();
  void keepInView(QQuickItem* item) const;

  QPointer<QQuickItem> scope_;
  QPointer<QQuickItem> area_;
  QPointer<QQuickWindow> watched_;
  QMetaObject::Connection windowConnection_;
  QMetaObject::Connection scopeVisibleConnection_;
  QMetaObject::Connection focusConnection_;
  // A hidden item keeps the keys: the focused control's visibility is watched.
  QMetaObject::Connection visibleConnection_;
  // The controls around the one that last had the keys, and how it got them.
  QPointer<QQuickItem> last_;
  QPointer<QQuickItem> follower_;
  QPointer<QQuickItem> preceder_;
  // Its place among the scope's controls: a list rebuilt with new rows puts the next in it.
  qsizetype ordinal_ = -1;
  Qt::FocusReason lastReason_ = Qt::OtherFocusReason;
  quint64 activation_ = 0;
  bool active_ = false;
  bool opening_ = false;
  bool settlePending_ = false;
};

}  // namespace quor::design
