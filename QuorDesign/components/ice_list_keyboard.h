#pragma once

// A scrolling list that is one stop of the window's Tab order and hands the keyboard to its rows.
//
//   IceListKeyboard { id: keyboard; view: list }
//   ListView {
//       id: list
//       activeFocusOnTab: true
//       delegate: Item {
//           IceListKeyboard.role: IceListKeyboard.Row
//           IceListKeyboard.key: model.id
//           Button { focusPolicy: Qt.NoFocus; IceListKeyboard.role: IceListKeyboard.Action }
//       }
//   }
//
// The rows and their actions say what they are through the attached `role`; nothing else inside
// the view holds the keyboard. Tab or Shift+Tab onto the view, or the keyboard left on the view or
// on anything undeclared inside it (a row or an action that went away), goes to a row in view,
// which scrolls wholly into view once it has the keyboard (clear of `coveredBelow`, as having it
// may have made that): the one that had it last, else the one that took the place of a row
// removed under it, else the newest wholly in view. Shift+Tab from what follows enters on that
// row's last action. From a row Tab goes through its actions in order and on to what follows the
// view in the window's Tab order; Shift+Tab goes back through them and out to what precedes the
// view. Up and Down move to the row before or after, scrolled into view. A row scrolled out of
// view hands the keyboard to the nearest row in view. Without a row in view the view keeps the
// keyboard, as it does after `holdOnView()`.

#include <QtQml/qqmlregistration.h>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>

namespace quor::design {

class IceListKeyboardAttached;

class IceListKeyboard : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_ATTACHED(IceListKeyboardAttached)
  // The list: a Flickable (a ListView) whose content item holds the rows.
  Q_PROPERTY(QQuickItem* view READ view WRITE setView NOTIFY viewChanged)
  // The row that has the keyboard, itself or through one of its actions; null when none has.
  Q_PROPERTY(QQuickItem* keyRow READ keyRow NOTIFY keyRowChanged)
  // A row has the keyboard, itself or through one of its actions.
  Q_PROPERTY(bool rowHasKeyboard READ rowHasKeyboard NOTIFY keyRowChanged)
  // The height at the bottom of the view that something drawn over it covers (a pill): a row the
  // keyboard reaches is scrolled clear of it, and so is the row with the keyboard when it grows.
  // The view gives its last row the room to move up (a bottom margin as high).
  Q_PROPERTY(qreal coveredBelow READ coveredBelow WRITE setCoveredBelow NOTIFY coveredBelowChanged)

 public:
  enum Role { None, Row, Action };
  Q_ENUM(Role)

  using QObject::QObject;
  ~IceListKeyboard() override;

  static IceListKeyboardAttached* qmlAttachedProperties(QObject* object);

  QQuickItem* view() const { return view_; }
  void setView(QQuickItem* view);
  QQuickItem* keyRow() const { return keyRow_; }
  bool rowHasKeyboard() const { return keyRow_ != nullptr; }
  qreal coveredBelow() const { return coveredBelow_; }
  void setCoveredBelow(qreal covered);

  // The keyboard to a row in view (see above); false when there is none.
  Q_INVOKABLE bool enterRows();
  // The first (or last) row in view takes the keyboard; false when there is none.
  Q_INVOKABLE bool focusEdgeRow(bool first);
  // The view itself takes the keyboard and keeps it until the user moves it on.
  Q_INVOKABLE void holdOnView();

 signals:
  void viewChanged();
  void keyRowChanged();
  void coveredBelowChanged();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private slots:
  void viewMoved();

 private:
  enum class Entry { forward, backward };

  void watchWindow();
  void focusChanged();
  void scheduleHandOver();
  void handOver();
  void keepInView();
  void setKeyRow(QQuickItem* row);

  // The row (or action) the item belongs to, walking up to the view; null outside a member.
  QQuickItem* memberOf(QQuickItem* item, Role role) const;
  QList<QQuickItem*> rowsInView();
  QList<QQuickItem*> actionsOf(QQuickItem* row) const;
  QQuickItem* entryRow();
  bool inView(const QQuickItem* row) const;
  bool contains(const QQuickItem* item) const;
  bool moveTab(bool forward);
  bool moveRow(bool down);
  void tabOut(bool forward);
  void give(QQuickItem* item, Qt::FocusReason reason);
  // Clears the focus of the items from `item` up to the view, so the view (a focus scope) does
  // not hand the keyboard straight back to them.
  void releaseInside(QQuickItem* item);
  void keepOnView();

  QPointer<QQuickItem> view_;
  QPointer<QQuickWindow> window_;
  QPointer<QQuickItem> keyRow_;
  // The last item inside the view that had the keyboard.
  QPointer<QQuickItem> inside_;
  QMetaObject::Connection windowConnection_;
  QMetaObject::Connection focusConnection_;
  QList<QMetaObject::Connection> viewConnections_;
  QList<QMetaObject::Connection> rowConnections_;
  // The last row with the keyboard: its key, and its top in the content's coordinates, where
  // the row after it moves when it is removed.
  QString lastKey_;
  qreal lastTop_ = 0;
  bool hasLast_ = false;
  Entry entry_ = Entry::forward;
  bool holding_ = false;
  qreal coveredBelow_ = 0;
  // The row that had the keyboard went off the top (else off the bottom) of the view.
  bool keepAbove_ = false;
  bool handOverPending_ = false;
  bool keepPending_ = false;
};

class IceListKeyboardAttached : public QObject {
  Q_OBJECT
  QML_ANONYMOUS
  Q_PROPERTY(quor::design::IceListKeyboard::Role role READ role WRITE setRole NOTIFY roleChanged)
  // Which row this is while the view builds its rows anew (an identifier of the row's data), so
  // the keyboard comes back to it.
  Q_PROPERTY(QString key READ key WRITE setKey NOTIFY keyChanged)

 public:
  explicit IceListKeyboardAttached(QObject* parent) : QObject(parent) {}

  IceListKeyboard::Role role() const { return role_; }
  void setRole(IceListKeyboard::Role role);
  QString key() const { return key_; }
  void setKey(const QString& key);

 signals:
  void roleChanged();
  void keyChanged();

 private:
  IceListKeyboard::Role role_ = IceListKeyboard::None;
  QString key_;
};

}  // namespace quor::design
