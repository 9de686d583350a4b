#pragma once

// The menu-bar item as a tray icon (StatusNotifierItem where the desktop hosts one), its menu
// drawn from MenuBarContent and redrawn whenever the content changes. A redraw keeps the items of
// entries that still do the same thing (a host clicks an entry by the identifier it read earlier)
// and only retitles and enables them; an entry that now does something else gets a new item, so
// a click meant for the old one is dropped. Where no tray host runs, available() is false and the
// main window carries the same commands.

#include "QuorTranslate/menu_bar_content.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <memory>

class QAction;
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
  QAction* makeItem(const MenuEntry& entry);

  QPointer<MenuBarContent> content_;
  // The entries the menu shows, in its order.
  QList<MenuEntry> shown_;
  std::unique_ptr<QMenu> menu_;
  QSystemTrayIcon* tray_ = nullptr;
};

}  // namespace quor
