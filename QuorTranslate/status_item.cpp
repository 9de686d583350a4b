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
  menu_->clear();
  if (!content_) return;
  for (const MenuEntry& entry : content_->entries()) {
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
        const MenuAction what = entry.action;
        QPointer<MenuBarContent> content = content_;
        connect(action, &QAction::triggered, this, [content, what] {
          if (content) content->perform(what);
        });
        break;
      }
    }
  }
}

}  // namespace quor
