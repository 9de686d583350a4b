#pragma once

// Bytes under a key that survive restarts. Failures are reported, not thrown; the owner logs them
// and keeps its in-memory value.

#include <QByteArray>
#include <QHash>
#include <QString>

#include <mutex>
#include <optional>

namespace quor {

// The suite every part of the application shares unless it names its own.
inline constexpr char kStandardDefaultsSuite[] = "io.quortech.translate";

// Safe to use from any thread.
class UserDefaults {
 public:
  virtual ~UserDefaults() = default;

  // None when nothing is stored under `key`, or nothing that reads as bytes.
  virtual std::optional<QByteArray> data(const QString& key) const = 0;
  // Replaces what is stored under `key`; false when it could not be written.
  virtual bool setData(const QString& key, const QByteArray& value) = 0;
  virtual bool contains(const QString& key) const = 0;
  // False when the removal could not be written.
  virtual bool remove(const QString& key) = 0;
  // Writes the store as it stands.
  virtual bool flush() = 0;
};

// For tests and previews: forgotten with the object.
class InMemoryDefaults final : public UserDefaults {
 public:
  std::optional<QByteArray> data(const QString& key) const override;
  bool setData(const QString& key, const QByteArray& value) override;
  bool contains(const QString& key) const override;
  bool remove(const QString& key) override;
  bool flush() override { return true; }

 private:
  mutable std::mutex lock_;
  QHash<QString, QByteArray> values_;
};

}  // namespace quor
