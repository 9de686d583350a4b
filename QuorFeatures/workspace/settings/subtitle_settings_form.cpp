/*
 * Joins two stores into one object for the settings page: the original-text choice and preview
 * style come from the app settings, the size and opacity from the desktop settings. Getters read
 * the stores on each call and fall back to default-constructed settings while a store is unset, so
 * nothing is cached here. Setters pass a change to the store's update(), and the store's
 * subtitleChanged signal comes back as changed(), which makes bindings read again.
 */
#include "subtitle_settings_form.h"

#include "QuorDesign/subtitle/subtitle_types.h"
#include "QuorFeatures/live/transcript_display.h"

#include <algorithm>
#include <cmath>

namespace quor {

namespace SubtitleSettings {

QString percentText(double opacity) { return TranscriptDisplay::opacityText(opacity); }

QString sizeID(DesktopSubtitleSize size) { return toString(size); }

// Clamps first, then rounds: 0.314 becomes 31.4, then 31, then 0.31, while 0.1 is raised to 0.3.
// Infinities are refused like NaN instead of being clamped to a bound.
std::optional<double> sliderOpacity(double value) {
  if (!std::isfinite(value)) return std::nullopt;
  const double clamped =
      std::clamp(value, DesktopSettings::minOpacity, DesktopSettings::maxOpacity);
  return std::round(clamped * 100.0) / 100.0;
}

}  // namespace SubtitleSettings

SubtitleSettingsForm::SubtitleSettingsForm(QObject* parent) : QObject(parent) {}

// The old store is disconnected before the new one is connected, so only the current store can
// trigger changed(). It is emitted for null as well, since the getters then switch to defaults.
void SubtitleSettingsForm::setSettings(SettingsStore* settings) {
  if (settings_ == settings) return;
  disconnect(settingsConnection_);
  settings_ = settings;
  if (settings_) {
    settingsConnection_ =
        connect(settings_, &SettingsStore::subtitleChanged, this, &SubtitleSettingsForm::changed);
  }
  emit changed();
}

void SubtitleSettingsForm::setDesktop(DesktopSettingsStore* desktop) {
  if (desktop_ == desktop) return;
  disconnect(desktopConnection_);
  desktop_ = desktop;
  if (desktop_) {
    desktopConnection_ = connect(desktop_, &DesktopSettingsStore::subtitleChanged, this,
                                 &SubtitleSettingsForm::changed);
  }
  emit changed();
}

bool SubtitleSettingsForm::showOriginal() const {
  return settings_ ? settings_->settings().subtitle.showOriginal : SubtitleStyle{}.showOriginal;
}

QString SubtitleSettingsForm::sizeID() const {
  return SubtitleSettings::sizeID(desktop_ ? desktop_->settings().subtitleSize
                                           : DesktopSettings{}.subtitleSize);
}

double SubtitleSettingsForm::pointSize() const {
  return points(desktop_ ? desktop_->settings().subtitleSize : DesktopSettings{}.subtitleSize);
}

double SubtitleSettingsForm::largestPointSize() {
  double largest = 0;
  for (DesktopSubtitleSize size : kDesktopSubtitleSizes) largest = std::max(largest, points(size));
  return largest;
}

double SubtitleSettingsForm::opacity() const {
  return desktop_ ? desktop_->settings().subtitleOpacity : DesktopSettings::defaultSubtitleOpacity;
}

// The font size here is the app settings' own; the size chosen on the page reaches QML through
// pointSize().
QVariantMap SubtitleSettingsForm::previewStyle() const {
  const SubtitleStyle stored = settings_ ? settings_->settings().subtitle : SubtitleStyle{};
  return {{QStringLiteral("fontSize"), design::toString(stored.fontSize)},
          {QStringLiteral("showOriginal"), stored.showOriginal},
          {QStringLiteral("backgroundOpacity"), 0.0}};
}

QVariantList SubtitleSettingsForm::previewLines() {
  return {design::SubtitleRules::toVariant(TranscriptDisplaySample::subtitleLine())};
}

QStringList SubtitleSettingsForm::sizeIDs() {
  QStringList ids;
  for (DesktopSubtitleSize size : kDesktopSubtitleSizes) ids.append(SubtitleSettings::sizeID(size));
  return ids;
}

void SubtitleSettingsForm::setShowOriginal(bool on) {
  if (!settings_) return;
  settings_->update([on](AppSettings& s) { s.subtitle.showOriginal = on; });
}

// An id that names no size parses to nothing and leaves the stored size alone.
void SubtitleSettingsForm::selectSize(const QString& id) {
  const std::optional<DesktopSubtitleSize> size = fromString<DesktopSubtitleSize>(id);
  if (!desktop_ || !size) return;
  desktop_->update([size](DesktopSettings& s) { s.subtitleSize = *size; });
}

void SubtitleSettingsForm::setOpacity(double value) {
  const std::optional<double> opacity = SubtitleSettings::sliderOpacity(value);
  if (!desktop_ || !opacity) return;
  desktop_->update([opacity](DesktopSettings& s) { s.subtitleOpacity = *opacity; });
}

}  // namespace quor
