#pragma once

// Bytes under a key that survive restarts. Failures are reported, not thrown; the owner logs them
// and keeps its in-memory value.

#include <QByteArray>
#include <QHash>
#include <QString>

#include <expected>
#include <mutex>
#include <optional>

namespace quor {

// The suite every part of the application shares unless it names its own.
inline constexpr char kStandardDefaultsSuite[] = "io.quortech.translate";

// A write that did not reach the store, or why: a short fixed text, without the user's values or
// paths, fit for the log as it is.
using DefaultsWrite = std::expected<void, QString>;

// Safe to use from any thread.
class UserDefaults {
 public:
  virtual ~UserDefaults() = default;

  // None when nothing is stored under `key`, or nothing that reads as bytes.
  virtual std::optional<QByteArray> data(const QString& key) const = 0;
  // Replaces what is stored under `key`; the reason when it could not be written.
  virtual DefaultsWrite setData(const QString& key, const QByteArray& value) = 0;
  virtual bool contains(const QString& key) const = 0;
  // The reason when the removal could not be written.
  virtual DefaultsWrite remove(const QString& key) = 0;
  // Writes the store as it stands.
  virtual DefaultsWrite flush() = 0;
};

// For tests and previews: forgotten with the object.
class InMemoryDefaults final : public UserDefaults {
 public:
  std::optional<QByteArray> data(const QString& key) const override;
  DefaultsWrite setData(const QString& key, const QByteArray& value) override;
  bool contains(const QString& key) const override;
  DefaultsWrite remove(const QString& key) override;
  DefaultsWrite flush() override { return {}; }

 private:
  mutable std::mutex lock_;
  QHash<QString, QByteArray> values_;
};

}  // namespace quor
