#pragma once

// Bytes under a key in a named defaults suite, which survive restarts. Failures are reported,
// not thrown; the owner logs them and keeps its in-memory value.

#include <QByteArray>
#include <QHash>
#include <QSettings>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>

namespace quor {

class UserDefaults {
 public:
  virtual ~UserDefaults() = default;
  virtual std::optional<QByteArray> data(const QString& key) const = 0;
  // False when the value could not be written.
  virtual bool setData(const QByteArray& value, const QString& key) = 0;
};

// One INI file per suite. Safe to use from any thread.
class SettingsDefaults final : public UserDefaults {
 public:
  // The suite's file under the user's configuration directory ("<suite>.ini").
  static std::shared_ptr<SettingsDefaults> suite(const QString& name);
  explicit SettingsDefaults(const QString& iniPath);

  std::optional<QByteArray> data(const QString& key) const override;
  bool setData(const QByteArray& value, const QString& key) override;

 private:
  mutable std::mutex lock_;
  std::unique_ptr<QSettings> settings_;
};

class InMemoryDefaults final : public UserDefaults {
 public:
  std::optional<QByteArray> data(const QString& key) const override;
  bool setData(const QByteArray& value, const QString& key) override;

 private:
  mutable std::mutex lock_;
  QHash<QString, QByteArray> values_;
};

}  // namespace quor
