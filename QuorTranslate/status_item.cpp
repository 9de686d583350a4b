#include "QuorTranslate/status_item.h"

#include "QuorDesign/text/ice_fonts.h"
#include "QuorDesign/text/ice_symbols.h"
#include "QuorTranslate/menu_bar_content.h"

#include <QAction>
#include <QFont>
#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>

namespace quor {

namespace {

// The "captions.bubble" symbol drawn from the bundled icon font, dark on light panels.
QIcon trayIcon() {
  design::IceFonts::ensureLoaded();
  QIcon icon;
  for (int size : {16, 22, 24, 32, 48, 64}) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    QFont font(design::IceFonts::symbolFamily());
    font.setPixelSize(size);
    painter.setFont(font);
    painter.setPen(QColor(32, 55, 77));
    painter.drawText(pixmap.rect(), Qt::AlignCenter, design::IceSymbols::text(u"captions.bubble"));
    painter.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}

}  // namespace

StatusItem::StatusItem(MenuBarContent* content, const QString& title, QObject* parent)
    : QObject(parent), content_(content), menu_(std::make_unique<QMenu>()) {
  tray_ = new QSystemTrayIcon(trayIcon(), this);
  tray_->setToolTip(title);
  tray_->setContextMenu(menu_.get());
  rebuild();
  if (content_) connect(content_, &MenuBarContent::entriesChanged, this, &StatusItem::rebuild);
  tray_->show();
}

StatusItem::~StatusItem() = default;

bool StatusItem::available() const { return QSystemTrayIcon::isSystemTrayAvailable(); }

void StatusItem::rebuild() {
  const QList<MenuEntry> entries = content_ ? content_->entries() : QList<MenuEntry>();
  const auto kinds = [](const QList<MenuEntry>& list) {
    QList<MenuEntry::Kind> found;
    for (const MenuEntry& entry : list) found << entry.kind;
    return found;
  };
  const QList<QAction*> items = menu_->actions();
  if (kinds(entries) == kinds(shown_) && items.size() == entries.size()) {
    shown_ = entries;
    for (qsizetype i = 0; i < entries.size(); ++i) {
      const MenuEntry& entry = entries[i];
      if (entry.kind == MenuEntry::Kind::separator) continue;
      items[i]->setText(entry.kind == MenuEntry::Kind::status ? entry.title
                                                              : content_->title(entry));
      items[i]->setEnabled(entry.kind == MenuEntry::Kind::button && entry.enabled);
    }
    return;
  }
  menu_->clear();
  shown_ = entries;
  for (qsizetype i = 0; i < entries.size(); ++i) {
    const MenuEntry& entry = entries[i];
    switch (entry.kind) {
      case MenuEntry::Kind::separator:
        menu_->addSeparator();
        break;
      case MenuEntry::Kind::status: {
        QAction* line = menu_->addAction(entry.title);
        line->setEnabled(false);
        break;
      }
      case MenuEntry::Kind::button: {
        QAction* action = menu_->addAction(content_->title(entry));
        action->setEnabled(entry.enabled);
        // What the entry does when chosen, as it shows then.
        connect(action, &QAction::triggered, this, [this, i] {
          if (content_ && i < shown_.size()) content_->perform(shown_[i].action);
        });
        break;
      }
    }
  }
}

}  // namespace quor
