/*
 * Works out whether the desktop asks for reduced motion by merging three portal settings, the
 * GNOME key in GSettings and KDE's config file. Each source owns one flag, and update() reduces
 * motion while at least one flag is set. GSettings and the file are read during construction;
 * portal answers arrive later through the event loop, so the value may change soon after. Every
 * source is also watched, and each accepted reading ends in update(), which signals only when the
 * merged result flips.
 */
#include "desktop_motion.h"

// GLib names a structure member "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace quor {

namespace {

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kPortalSettings = QStringLiteral("org.freedesktop.portal.Settings");
const QString kAppearance = QStringLiteral("org.freedesktop.appearance");
const QString kReducedMotion = QStringLiteral("reduced-motion");
const QString kGnomeInterface = QStringLiteral("org.gnome.desktop.interface");
const QString kEnableAnimations = QStringLiteral("enable-animations");
const QString kKdeGlobals = QStringLiteral("org.kde.kdeglobals.KDE");
const QString kAnimationFactor = QStringLiteral("AnimationDurationFactor");

// The portal's old Read wraps its value in one variant more than ReadOne does.
QVariant unwrapped(QVariant value) {
  // Peels one layer per pass and stops at the first value that is not itself a D-Bus variant. The
  // limit of four bounds the work on deeply nested input.
  for (int depth = 0; depth < 4 && value.canConvert<QDBusVariant>() &&
                      value.metaType() == QMetaType::fromType<QDBusVariant>();
       ++depth) {
    value = value.value<QDBusVariant>().variant();
  }
  return value;
}

// Accepts a number sent as text as well as a numeric type: the string " 0.5 " is trimmed and gives
// 0.5. Text that does not parse, NaN and infinities give nothing, so callers compare only finite
// values.
std::optional<double> numberIn(const QVariant& value) {
  bool ok = false;
  const double number = value.metaType() == QMetaType::fromType<QString>()
                            ? value.toString().trimmed().toDouble(&ok)
                            : value.toDouble(&ok);
  if (!ok || !std::isfinite(number)) return std::nullopt;
  return number;
}

}  // namespace

// Without a session bus the constructor skips both the portal and GSettings, and the KDE file is
// the one source left. An empty config location turns that one off too.
DesktopMotion::Sources DesktopMotion::desktopSources() {
  const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  // Without an address the bus libraries would launch a bus of their own for the display (dconf
  // watches its settings over the bus too).
  const bool hasBus = qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS");
  return {.bus = hasBus ? QDBusConnection::sessionBus() : QDBusConnection(QString()),
          .gsettings = hasBus,
          .kdeGlobalsPath = config.isEmpty() ? QString() : config + QStringLiteral("/kdeglobals")};
}

DesktopMotion::DesktopMotion(Sources sources, QObject* parent)
    : QObject(parent), sources_(std::move(sources)) {
  // Subscribing comes before asking, so a change made while the first questions are under way is
  // still reported.
  if (sources_.bus.isConnected()) {
    sources_.bus.connect(kPortalService, kPortalPath, kPortalSettings,
                         QStringLiteral("SettingChanged"), this,
                         SLOT(portalSettingChanged(QString, QString, QDBusVariant)));
    askPortal(kAppearance, kReducedMotion);
    askPortal(kGnomeInterface, kEnableAnimations);
    askPortal(kKdeGlobals, kAnimationFactor);
  }
  if (sources_.gsettings) {
    // Without the schema GSettings would abort the process; without it there is nothing to read.
    GSettingsSchemaSource* schemas = g_settings_schema_source_get_default();
    GSettingsSchema* schema =
        schemas ? g_settings_schema_source_lookup(schemas, "org.gnome.desktop.interface", TRUE)
                : nullptr;
    if (schema && g_settings_schema_has_key(schema, "enable-animations")) {
      // This reference is owned by the object and released in the destructor. The settings object
      // keeps its own hold on the schema, so the lookup's reference can be dropped below.
      GSettings* settings = g_settings_new_full(schema, nullptr, nullptr);
      gsettings_ = settings;
      gsettingsHandler_ = g_signal_connect(settings, "changed::enable-animations",
                                           G_CALLBACK(&DesktopMotion::gsettingsChanged), this);
      // The read has to follow the connect: GSettings emits changed for a key only once it has
      // been read while a handler was connected.
      readGSettings();
    }
    if (schema) g_settings_schema_unref(schema);
  }
  if (!sources_.kdeGlobalsPath.isEmpty()) {
    connect(&kdeWatcher_, &QFileSystemWatcher::fileChanged, this, &DesktopMotion::readKdeGlobals);
    readKdeGlobals();
  }
  update();
}

// The handler carries a raw pointer to this object, so it is disconnected before the reference is
// given up; another holder could otherwise keep the settings alive and call into freed memory.
DesktopMotion::~DesktopMotion() {
  if (gsettings_) {
    auto* settings = static_cast<GSettings*>(gsettings_);
    g_signal_handler_disconnect(settings, gsettingsHandler_);
    g_object_unref(settings);
  }
}

bool DesktopMotion::reducesMotion() const { return reduces_; }

// Translates one portal value into whether motion is reduced. No value means the setting is
// unknown or has an unusable type, and the caller then keeps its previous flag. For example,
// reduced-motion 1 gives true, enable-animations true gives false, and an animation factor of 0
// gives true while 0.5 gives false.
std::optional<bool> DesktopMotion::portalReduces(const QString& nameSpace, const QString& key,
                                                 const QVariant& value) {
  const QVariant inner = unwrapped(value);
  if (!inner.isValid()) return std::nullopt;
  if (nameSpace == kAppearance && key == kReducedMotion) {
    // 0: no preference, 1: reduced.
    const auto number = numberIn(inner);
    if (!number) return std::nullopt;
    return *number == 1;
  }
  if (nameSpace == kGnomeInterface && key == kEnableAnimations) {
    // Only a real boolean counts; toBool() would also convert strings and numbers.
    if (inner.metaType() != QMetaType::fromType<bool>()) return std::nullopt;
    return !inner.toBool();
  }
  if (nameSpace == kKdeGlobals && key == kAnimationFactor) {
    const auto number = numberIn(inner);
    if (!number) return std::nullopt;
    return *number <= 0;
  }
  return std::nullopt;
}

// Scans the config text line by line and looks at entries only inside the group headed exactly
// [KDE]; any other header ends it. The line AnimationDurationFactor[$i]=0 is cut to its bare name
// and gives true. When the key occurs again, the later entry wins, and one that does not parse
// counts as not reduced.
bool DesktopMotion::kdeGlobalsReduce(QStringView text) {
  bool inKde = false;
  bool reduces = false;
  for (QStringView line : text.split(u'\n')) {
    line = line.trimmed();
    if (line.startsWith(u'[')) {
      inKde = line == u"[KDE]";
      continue;
    }
    if (!inKde) continue;
    const auto equals = line.indexOf(u'=');
    if (equals < 0) continue;
    QStringView name = line.first(equals).trimmed();
    // A key may carry flags such as [$i] (immutable).
    if (const auto flags = name.indexOf(u'['); flags >= 0) name = name.first(flags).trimmed();
    if (name != kAnimationFactor) continue;
    bool ok = false;
    const double factor = line.sliced(equals + 1).trimmed().toDouble(&ok);
    reduces = ok && std::isfinite(factor) && factor <= 0;
  }
  return reduces;
}

void DesktopMotion::askPortal(const QString& nameSpace, const QString& key) {
  QDBusMessage call = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kPortalSettings,
                                                     QStringLiteral("Read"));
  call << nameSpace << key;
  // Asked without waiting: a portal that never answers must not hold up the window.
  auto* watcher = new QDBusPendingCallWatcher(sources_.bus.asyncCall(call, 5000), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this,
          [this, nameSpace, key](QDBusPendingCallWatcher* self) {
            self->deleteLater();
            const QDBusPendingReply<QDBusVariant> reply = *self;
            // No portal, an unknown setting and a timeout all end here, leaving the flag as it
            // was.
            if (reply.isError()) return;
            setPortal(nameSpace, key, QVariant::fromValue(reply.value()));
          });
}

// The constructor connects to this slot by the text of its signature, so a change to the parameter
// types must be made in both places.
void DesktopMotion::portalSettingChanged(const QString& nameSpace, const QString& key,
                                         const QDBusVariant& value) {
  setPortal(nameSpace, key, QVariant::fromValue(value));
}

// Shared by first answers and later change signals. The namespace alone can pick the flag, because
// portalReduces() has already refused every key but the one expected in each.
void DesktopMotion::setPortal(const QString& nameSpace, const QString& key, const QVariant& value) {
  const auto reduces = portalReduces(nameSpace, key, value);
  if (!reduces) return;
  if (nameSpace == kAppearance) portalAppearance_ = *reduces;
  if (nameSpace == kGnomeInterface) portalGnome_ = *reduces;
  if (nameSpace == kKdeGlobals) portalKde_ = *reduces;
  update();
}

// The key says whether animations are on, so the flag is its inverse. GLib aborts on a key the
// schema lacks, which is why gsettings_ is set only after the constructor's key check.
void DesktopMotion::readGSettings() {
  if (!gsettings_) return;
  gnome_ = g_settings_get_boolean(static_cast<GSettings*>(gsettings_), "enable-animations") == 0;
  update();
}

// Runs as a plain C callback; self is the pointer handed to g_signal_connect.
void DesktopMotion::gsettingsChanged(void* /*settings*/, char* /*key*/, void* self) {
  static_cast<DesktopMotion*>(self)->readGSettings();
}

// Runs at start and on each change of the file. A file that cannot be opened clears the flag, so
// removing it withdraws KDE's request.
void DesktopMotion::readKdeGlobals() {
  const QString& path = sources_.kdeGlobalsPath;
  QFile file(path);
  // Read at most a generous config file's worth.
  kde_ = file.open(QIODevice::ReadOnly) &&
         kdeGlobalsReduce(QString::fromUtf8(file.read(std::int64_t{1} << 20)));
  // KDE replaces the file on each save, which ends the watch on the old one.
  if (QFileInfo::exists(path) && !kdeWatcher_.files().contains(path)) kdeWatcher_.addPath(path);
  update();
}

// One source turning off does not end reduced motion while another still asks for it: with gnome_
// and kde_ both set, clearing kde_ emits nothing.
void DesktopMotion::update() {
  const bool reduces = portalAppearance_ || portalGnome_ || portalKde_ || gnome_ || kde_;
  if (reduces == reduces_) return;
  reduces_ = reduces;
  emit changed();
}

}  // namespace quor
