#pragma once

// The menu-bar item as a tray icon (StatusNotifierItem where the desktop hosts one), its menu
// drawn from MenuBarContent and redrawn whenever the content changes. A redraw of the same entries
// keeps their items (a host clicks an entry by the identifier it read earlier) and only retitles
// and enables them. Where no tray host runs, available() is false and the main window carries the
// same commands.

#include "QuorTranslate/menu_bar_content.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <memory>

class QMenu;
class QSystemTrayIcon;

namespace quor {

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
  // The entries the menu shows, in its order.
  QList<MenuEntry> shown_;
  std::unique_ptr<QMenu> menu_;
  QSystemTrayIcon* tray_ = nullptr;
};

}  // namespace quor
