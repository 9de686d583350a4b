/*
 * Shows the tray icon and keeps a QMenu in step with the entries of a MenuBarContent. The
 * constructor fills the menu once and then lets entriesChanged drive rebuild, which compares the
 * new entries with shown_ by position and either refills the menu, swaps single actions or updates
 * their text. Clicks go back to the content through perform. shown_ and the menu's actions must
 * keep the same length and order, because one index is used for both.
 */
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

#include <algorithm>

namespace quor {

namespace {

// The "captions.bubble" symbol drawn from the bundled icon font, dark on light panels.
QIcon trayIcon() {
  // The symbol is a glyph of this font, so the font must be registered before a QFont asks for its
  // family.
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
  // The tray icon does not take ownership of the menu; menu_ does that.
  tray_->setContextMenu(menu_.get());
  rebuild();
  if (content_) connect(content_, &MenuBarContent::entriesChanged, this, &StatusItem::rebuild);
  tray_->show();
}

// Defined here, where QMenu is a complete type, as the unique_ptr in the header needs it for
// deletion.
StatusItem::~StatusItem() = default;

bool StatusItem::available() const { return QSystemTrayIcon::isSystemTrayAvailable(); }

QAction* StatusItem::makeItem(const MenuEntry& entry) {
  switch (entry.kind) {
    case MenuEntry::Kind::separator: {
      auto* line = new QAction(menu_.get());
      line->setSeparator(true);
      return line;
    }
    case MenuEntry::Kind::status: {
      auto* line = new QAction(entry.title, menu_.get());
      line->setEnabled(false);
      return line;
    }
    case MenuEntry::Kind::button:
      break;
  }
  // content_ is set here: without it rebuild has no entries to make items for.
  auto* item = new QAction(content_->title(entry), menu_.get());
  item->setEnabled(entry.enabled);
  // The item does what it said when the user chose it; an entry that came to do something
  // else is another item.
  connect(item, &QAction::triggered, this, [this, action = entry.action] {
    if (content_) content_->perform(action);
  });
  return item;
}

void StatusItem::rebuild() {
  const QList<MenuEntry> entries = content_ ? content_->entries() : QList<MenuEntry>();
  const auto sameItem = [](const MenuEntry& a, const MenuEntry& b) {
    return a.kind == b.kind && a.action == b.action;
  };
  QList<QAction*> items = menu_->actions();
  // Compares kinds alone, so pause turning into resume keeps the shape, while a session appearing
  // (five entries to eleven) refills the menu. With the content gone the list is empty and the
  // menu is cleared.
  const bool sameShape =
      items.size() == entries.size() && shown_.size() == entries.size() &&
      std::equal(entries.begin(), entries.end(), shown_.begin(),
                 [](const MenuEntry& a, const MenuEntry& b) { return a.kind == b.kind; });
  if (!sameShape) {
    menu_->clear();  // deletes the items it owns
    items.clear();
    for (const MenuEntry& entry : entries) items << makeItem(entry);
    menu_->addActions(items);
    shown_ = entries;
    return;
  }
  for (qsizetype i = 0; i < entries.size(); ++i) {
    const MenuEntry& entry = entries[i];
    if (entry.kind == MenuEntry::Kind::separator) continue;
    if (!sameItem(entry, shown_[i])) {
      // A click on the old item that arrives now finds nothing to act on.
      QAction* replacement = makeItem(entry);
      // Inserted before the old action and ahead of its removal, so the new one lands in the same
      // place. removeAction does not delete, hence the explicit delete.
      menu_->insertAction(items[i], replacement);
      menu_->removeAction(items[i]);
      delete items[i];
      items[i] = replacement;
      continue;
    }
    items[i]->setText(entry.kind == MenuEntry::Kind::status ? entry.title : content_->title(entry));
    items[i]->setEnabled(entry.kind == MenuEntry::Kind::button && entry.enabled);
  }
  shown_ = entries;
}

}  // namespace quor
