// A Qt plug-in the road loads into the application it starts (QT_QPA_GENERIC_PLUGINS), and only
// there: as io.quortech.translate.RoadProbe-PID on the session bus, at /RoadProbe, it answers
// which screen the main window shows, where a view is and which view has the keyboard focus,
// read from the views' object names. So the road looks at the screen before it types, as a user
// would. It does nothing until asked.

#include <QDBusConnection>
#include <QGenericPlugin>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>

namespace {

QQuickWindow* mainWindow() {
  for (QWindow* window : QGuiApplication::topLevelWindows()) {
    if (window->objectName() == u"main") return qobject_cast<QQuickWindow*>(window);
  }
  return nullptr;
}

// The visible views named `name` under `item`, in the order the tree holds them.
void visibleNamed(QQuickItem* item, const QString& name, QList<QQuickItem*>* out) {
  if (!item || !item->isVisible()) return;
  if (item->objectName() == name) out->append(item);
  for (QQuickItem* child : item->childItems()) visibleNamed(child, name, out);
}

class RoadProbe : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "io.quortech.translate.RoadProbe")

 public:
  RoadProbe() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.registerObject(QStringLiteral("/RoadProbe"), this, QDBusConnection::ExportAllSlots);
    bus.registerService(QStringLiteral("io.quortech.translate.RoadProbe-%1")
                            .arg(QCoreApplication::applicationPid()));
  }

 public slots:
  // "launching" while the launch indicator shows; else the root view's screen whose view is
  // built ("blocked", "signedOut", "verifyEmail", "pendingDeletion", "ready"); empty before the
  // main window is there or between screens.
  QString Screen() const {
    QQuickWindow* window = mainWindow();
    auto* indicator =
        window ? window->findChild<QQuickItem*>(QStringLiteral("launching")) : nullptr;
    if (!indicator || !indicator->parent()) return {};
    if (indicator->isVisible()) return QStringLiteral("launching");
    for (const char* screen : {"blocked", "signedOut", "verifyEmail", "pendingDeletion", "ready"}) {
      QObject* loader = indicator->parent()->findChild<QObject*>(QLatin1String(screen),
                                                                 Qt::FindDirectChildrenOnly);
      if (loader && loader->property("active").toBool() &&
          loader->property("item").value<QObject*>()) {
        return QString::fromLatin1(screen);
      }
    }
    return {};
  }

  // Whether a view named `name` is in the main window and visible.
  bool Shows(const QString& name) const {
    QQuickWindow* window = mainWindow();
    // The window's own QML children are its QObject children, not its content item's.
    const QList<QQuickItem*> items =
        window ? window->findChildren<QQuickItem*>(name) : QList<QQuickItem*>();
    return std::any_of(items.begin(), items.end(),
                       [](const QQuickItem* item) { return item->isVisible(); });
  }

  // Where the first visible view named `name` is in the main window, as "x y width height"
  // (rounded); empty when none is. A list's rows, which no object owns, are found by the
  // window's tree of views.
  QString Rect(const QString& name) const {
    QQuickWindow* window = mainWindow();
    QList<QQuickItem*> items =
        window ? window->findChildren<QQuickItem*>(name) : QList<QQuickItem*>();
    if (window) visibleNamed(window->contentItem(), name, &items);
    for (const QQuickItem* item : items) {
      if (!item->isVisible()) continue;
      const QRectF at = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
      return QStringLiteral("%1 %2 %3 %4")
          .arg(qRound(at.x()))
          .arg(qRound(at.y()))
          .arg(qRound(at.width()))
          .arg(qRound(at.height()));
    }
    return {};
  }

  // The object name of the view that has the keyboard focus in the main window.
  QString Focus() const {
    QQuickWindow* window = mainWindow();
    QQuickItem* item = window ? window->activeFocusItem() : nullptr;
    return item ? item->objectName() : QString();
  }
};

class RoadProbePlugin : public QGenericPlugin {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "road_probe.json")

 public:
  QObject* create(const QString& key, const QString&) override {
    return key.compare(u"quorroadprobe", Qt::CaseInsensitive) == 0 ? new RoadProbe : nullptr;
  }
};

}  // namespace

#include "road_probe.moc"
