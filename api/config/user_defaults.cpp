/*
 * Keeps byte values under string keys, either in an INI file through QSettings or in a hash that
 * lives as long as its object. Each object guards its storage with its own mutex.
 */
#include "api/config/user_defaults.h"

#include <QStandardPaths>

namespace quor {

std::shared_ptr<SettingsDefaults> SettingsDefaults::suite(const QString& name) {
  const QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  return std::make_shared<SettingsDefaults>(dir + u'/' + name + QStringLiteral(".ini"));
}

SettingsDefaults::SettingsDefaults(const QString& iniPath)
    : settings_(std::make_unique<QSettings>(iniPath, QSettings::IniFormat)) {}

std::optional<QByteArray> SettingsDefaults::data(const QString& key) const {
  std::lock_guard guard(lock_);
  const QVariant value = settings_->value(key);
  // QSettings gives an invalid QVariant for a missing key, which keeps "absent" apart from a
  // stored empty value.
  if (!value.isValid()) return std::nullopt;
  return value.toByteArray();
}

bool SettingsDefaults::setData(const QByteArray& value, const QString& key) {
  std::lock_guard guard(lock_);
  settings_->setValue(key, value);
  // setValue alone may leave the change in memory; sync writes it out now, so the status below can
  // report a failed write.
  settings_->sync();
  return settings_->status() == QSettings::NoError;
}

std::optional<QByteArray> InMemoryDefaults::data(const QString& key) const {
  std::lock_guard guard(lock_);
  if (const auto it = values_.constFind(key); it != values_.constEnd()) return *it;
  return std::nullopt;
}

bool InMemoryDefaults::setData(const QByteArray& value, const QString& key) {
  std::lock_guard guard(lock_);
  values_.insert(key, value);
  return true;
}

}  // namespace quor
