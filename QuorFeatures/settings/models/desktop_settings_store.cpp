/*
 * Keeps one settings record in memory and mirrors it to the defaults under key_. The constructor
 * fills the record by migration, by parsing, or with plain defaults when the stored bytes are no
 * JSON object. Later changes, including those made through update, pass through setSettings, which
 * signals what differs and then calls save. Two flags steer saving: migrationUnsaved_ marks a
 * migrated record not yet saved, and unreadable_ holds bytes that must be copied away before key_
 * is overwritten.
 */
#include "desktop_settings_store.h"

#include "core/context/context_preset.h"
#include "core/log/log.h"
#include "core/text/text.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace quor {

DesktopSettingsStore::DesktopSettingsStore(UserDefaults& defaults, QString key,
                                           const AppSettings& legacy, QObject* parent,
                                           bool writeMigrationLater)
    : QObject(parent), defaults_(defaults), key_(std::move(key)) {
  const std::optional<QByteArray> data = defaults_.data(key_);
  if (!data) {
    settings_ = migrateFromLegacy(legacy);
    migrationUnsaved_ = true;
    if (!writeMigrationLater) saveMigration();
    return;
  }
  const std::optional<Json> parsed = json::parse(*data);
  if (!parsed || !parsed->is_object()) {
    log::error(Log::app(), "desktop_settings_decode_failed");
    // Nothing is written here: the raw bytes wait for the first save, and the record stays at its
    // defaults. Legacy values are not migrated in this case.
    unreadable_ = *data;
    return;
  }
  settings_ = DesktopSettings::read(*parsed, document_);
}

DesktopSettings DesktopSettingsStore::migrateFromLegacy(const AppSettings& legacy) {
  DesktopSettings d;
  d.subtitleSize = legacy.subtitle.fontSize == design::SubtitleFontSize::large
                       ? DesktopSubtitleSize::large
                       : DesktopSubtitleSize::medium;
  const double o = legacy.subtitle.backgroundOpacity;
  // An opacity within 0.001 of 0.7 keeps the new record's own default: 0.7005 is dropped, 0.5 is
  // carried over and clamped. The finite test stops an infinity from being clamped to a bound and
  // taken as a choice.
  if (std::isfinite(o) && std::fabs(o - 0.7) > 0.001) {
    d.subtitleOpacity = std::clamp(o, DesktopSettings::minOpacity, DesktopSettings::maxOpacity);
  }
  return d;
}

void DesktopSettingsStore::setSettings(const DesktopSettings& value) {
  if (!(value == settings_)) {
    // The record is replaced before any signal, so slots that read the getters see the new values.
    const DesktopSettings old = std::exchange(settings_, value);
    emit settingsChanged();
    if (old.subtitleOpacity != value.subtitleOpacity || old.subtitleSize != value.subtitleSize) {
      emit subtitleChanged();
    }
    if (old.assistantCollapsed != value.assistantCollapsed) emit assistantCollapsedChanged();
    if (!(old.transcript == value.transcript)) emit transcriptChanged();
    if (old.topic.has_value() != value.topic.has_value()) emit hasTopicChanged();
  }
  save();
}

void DesktopSettingsStore::saveMigration() {
  if (migrationUnsaved_) save();
}

void DesktopSettingsStore::save() {
  // Cleared by whichever save comes first, so a later saveMigration does not write again.
  migrationUnsaved_ = false;
  auto bytes = encodeDocument(document_.restore(settings_.toJson()));
  if (!bytes) {
    log::error(Log::app(), "desktop_settings_encode_failed");
    return;
  }
  if (unreadable_) {
    // That document could not be read at all; keep it once rather than lose it to defaults.
    if (const DefaultsWrite copied = defaults_.setData(unreadableCopyKey(), *unreadable_);
        !copied) {
      log::error(Log::app(), "desktop_settings_save_failed reason=%1", pub(copied.error()));
      return;
    }
    unreadable_.reset();
  }
  if (const DefaultsWrite written = defaults_.setData(key_, *bytes); !written) {
    log::error(Log::app(), "desktop_settings_save_failed reason=%1", pub(written.error()));
  }
}

// A model already set in the older store wins, and the one here is then discarded. The copy is
// made before the reset, which also clears a value of blanks only.
void DesktopSettingsStore::migrateSavedModel(SettingsStore& older) {
  const QString l = text::trimmed(older.settings().assistantModelStored.value_or(QString()));
  const QString d = text::trimmed(settings_.assistantModel.value_or(QString()));
  if (l.isEmpty() && !d.isEmpty()) {
    older.update([&](AppSettings& s) { s.assistantModelStored = d; });
  }
  if (settings_.assistantModel) update([](DesktopSettings& s) { s.assistantModel.reset(); });
}

std::optional<SonioxContext> DesktopSettingsStore::startContext() const {
  if (!settings_.topic) return std::nullopt;
  const DesktopTopic& t = *settings_.topic;
  // One text that is not blank is enough to build a context, even when the name is empty.
  const QString* texts[] = {&t.name, &t.domain, &t.topic, &t.terms, &t.speakers};
  const bool blank = std::all_of(std::begin(texts), std::end(texts), [](const QString* s) {
    return text::trimmedContext(*s).isEmpty();
  });
  if (blank) return std::nullopt;
  ContextPreset form{ContextPresetID::custom(QStringLiteral("form")),
                     t.name,
                     t.domain,
                     t.topic,
                     t.terms,
                     t.speakers,
                     {}};
  return ManualContext::build(form);
}

void DesktopSettingsStore::forgetAccountData() {
  // Without this test update would write the record even though nothing changed.
  if (!settings_.topic) return;
  update([](DesktopSettings& s) { s.topic.reset(); });
}

}  // namespace quor
