#pragma once

// The menu-bar item as a tray icon (StatusNotifierItem where the desktop hosts one), its menu
// drawn from MenuBarContent and redrawn whenever the content changes. Where no tray host runs,
// available() is false and the main window carries the same commands.

#include <QObject>
#include <QPointer>

#include <memory>

class QMenu;
class QSystemTrayIcon;

namespace quor {

class MenuBarContent;

class StatusItem : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool available READ available NOTIFY availableChanged)
 public:
  StatusItem(MenuBarContent* content, const QString& title, QObject* parent = nullptr);
  ~StatusItem() override;

  bool available() const;
  QMenu* menu() const { return menu_.get(); }

 signals:
  void availableChanged();

 private:
  void rebuild();

  QPointer<MenuBarContent> content_;
  std::unique_ptr<QMenu> menu_;
  QSystemTrayIcon* tray_ = nullptr;
};

}  // namespace quor
