/*
 * Loads the settings once in the constructor and from then on treats the value in memory as
 * current: a change goes through setSettings(), which swaps the value, emits the signals and then
 * writes the whole document. Stored data that could not be read is remembered at load, single
 * members in document_ and a whole broken document in unreadable_, and save() draws on both.
 */
#include "settings_store.h"

#include "core/log/log.h"

#include <QLocale>

#include <utility>

namespace quor {

QStringList SettingsStore::systemPreferredLanguages() { return QLocale::system().uiLanguages(); }

SettingsStore::SettingsStore(UserDefaults& defaults, QString key, QString platform,
                             QStringList preferredLanguages, QObject* parent)
    : QObject(parent), defaults_(defaults), key_(std::move(key)), platform_(std::move(platform)) {
  load(preferredLanguages);
}

void SettingsStore::load(const QStringList& preferredLanguages) {
  const AppSettings fallback = AppSettings::defaults(platform_, preferredLanguages);
  // Set before anything is read, so that the early returns below leave usable defaults in place.
  stored_ = fallback;
  const std::optional<QByteArray> data = defaults_.data(key_);
  if (!data) return;
  const std::optional<Json> parsed = json::parse(*data);
  if (!parsed || !parsed->is_object()) {
    log::error(Log::app(), "stored settings are unreadable: %1",
               QStringLiteral("not a JSON object"));
    unreadable_ = *data;
    return;
  }
  stored_ = AppSettings::read(*parsed, fallback, document_);
  if (!document_.isComplete()) {
    log::error(Log::app(), "stored settings are partly unreadable; kept as stored");
  }
}

void SettingsStore::setSettings(const AppSettings& value) {
  if (!(value == stored_)) {
    // The new value is in place before any signal goes out, so a slot that reads settings()
    // already sees it.
    const AppSettings old = std::exchange(stored_, value);
    emit settingsChanged();
    if (old.autoOptimizeContext() != stored_.autoOptimizeContext())
      emit autoOptimizeContextChanged();
    if (!(old.subtitle == stored_.subtitle)) emit subtitleChanged();
    if (old.audioSource != stored_.audioSource) emit audioSourceChanged();
  }
  // Runs for an equal value too, so a write that failed earlier can be tried again.
  save();
}

void SettingsStore::save() {
  auto bytes = encodeDocument(document_.restore(stored_.toJson()));
  if (!bytes) {
    log::error(Log::app(), "settings could not be saved: %1",
               QString::fromStdString(bytes.error()));
    return;
  }
  if (unreadable_) {
    // Nothing of that document could be read; keep it once rather than lose it to defaults.
    if (const DefaultsWrite copied = defaults_.setData(unreadableCopyKey(), *unreadable_);
        !copied) {
      log::error(Log::app(), "settings could not be saved: %1", pub(copied.error()));
      // The main key is still untouched here and unreadable_ still set, so the next save tries the
      // copy again first.
      return;
    }
    unreadable_.reset();
  }
  if (const DefaultsWrite written = defaults_.setData(key_, *bytes); !written) {
    log::error(Log::app(), "settings could not be saved: %1", pub(written.error()));
  }
}

}  // namespace quor
