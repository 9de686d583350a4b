#pragma once

// Secrets that must survive a restart, behind a small key-value interface.

#include <QHash>
#include <QString>
#include <QStringView>

#include <expected>
#include <mutex>
#include <optional>

namespace quor {

namespace SecureStoreKey {
inline constexpr QStringView deviceToken = u"device.token";
}  // namespace SecureStoreKey

// A failed write or delete: the secret service's error domain, code and message.
struct SecureStoreError {
  QString domain;
  int code = 0;
  QString message;

  bool operator==(const SecureStoreError&) const = default;
};

class SecureStore {
 public:
  virtual ~SecureStore() = default;

  // The stored value, or none. Every failure reads as none.
  virtual std::optional<QString> string(QStringView key) const = 0;
  // Stores the value under the key, replacing an older one; none deletes the key (deleting a
  // missing key succeeds).
  virtual std::expected<void, SecureStoreError> set(const std::optional<QString>& value,
                                                    QStringView key) = 0;
};

// Lives only in memory; for previews and tests. Shared by reference across threads.
class InMemorySecureStore final : public SecureStore {
 public:
  InMemorySecureStore() = default;

  std::optional<QString> string(QStringView key) const override;
  std::expected<void, SecureStoreError> set(const std::optional<QString>& value,
                                            QStringView key) override;

 private:
  mutable std::mutex lock_;
  QHash<QString, QString> values_;
};

}  // namespace quor
