#pragma once

// Tells when Alt was pressed and released on its own in a window, the desktops' key for a
// window's menu. It watches the window's key events and takes none of them.
//
//   AltTapWatcher { window: root.Window.window; onTapped: menu.open() }

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QWindow>

namespace quor {

class AltTapWatcher : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QWindow* window READ window WRITE setWindow NOTIFY windowChanged)
  // Alt is down on its own: its release will be a tap.
  Q_PROPERTY(bool armed READ armed NOTIFY armedChanged)

 public:
  explicit AltTapWatcher(QObject* parent = nullptr) : QObject(parent) {}
  ~AltTapWatcher() override;

  QWindow* window() const { return window_; }
  void setWindow(QWindow* window);
  bool armed() const { return armed_; }

 signals:
  void windowChanged();
  void tapped();
  void armedChanged();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void setArmed(bool armed);

  QPointer<QWindow> window_;
  bool armed_ = false;
};

}  // namespace quor
