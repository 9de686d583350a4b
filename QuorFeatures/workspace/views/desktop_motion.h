#pragma once

// Whether the desktop asks applications to reduce motion: the desktop portal's settings
// (freedesktop's "reduced-motion", GNOME's "enable-animations", KDE's animation speed), GNOME's
// own setting through GSettings, and KDE's kdeglobals. Motion is reduced when any of them asks
// for it; each is followed while the application runs.

#include <QDBusConnection>
#include <QDBusVariant>
#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QStringView>
#include <QVariant>

#include <optional>

namespace quor {

class DesktopMotion : public QObject {
  Q_OBJECT

 public:
  struct Sources {
    // The bus the portal is asked on; a disconnected one asks no portal.
    QDBusConnection bus = QDBusConnection(QString());
    bool gsettings = false;
    // kdeglobals; empty for none.
    QString kdeGlobalsPath;
  };

  // The desktop session's own: the session bus and GSettings (when the session names its bus)
  // and the user's kdeglobals.
  static Sources desktopSources();

  explicit DesktopMotion(Sources sources, QObject* parent = nullptr);
  ~DesktopMotion() override;
  DesktopMotion(const DesktopMotion&) = delete;
  DesktopMotion& operator=(const DesktopMotion&) = delete;

  bool reducesMotion() const;

  // True when the portal's value for (namespace, key) asks for reduced motion, false when it
  // asks for motion, nothing when the pair is not one of ours or the value is not understood.
  static std::optional<bool> portalReduces(const QString& nameSpace, const QString& key,
                                           const QVariant& value);
  // True when a kdeglobals text sets the [KDE] group's AnimationDurationFactor to 0.
  static bool kdeGlobalsReduce(QStringView text);

 signals:
  void changed();

 private:
  void askPortal(const QString& nameSpace, const QString& key);
  void setPortal(const QString& nameSpace, const QString& key, const QVariant& value);
  void readKdeGlobals();
  void readGSettings();
  static void gsettingsChanged(void* settings, char* key, void* self);
  void update();

 private slots:
  void portalSettingChanged(const QString& nameSpace, const QString& key,
                            const QDBusVariant& value);

 private:
  Sources sources_;
  QFileSystemWatcher kdeWatcher_;
  void* gsettings_ = nullptr;
  unsigned long gsettingsHandler_ = 0;
  bool portalAppearance_ = false;
  bool portalGnome_ = false;
  bool portalKde_ = false;
  bool gnome_ = false;
  bool kde_ = false;
  bool reduces_ = false;
};

}  // namespace quor
