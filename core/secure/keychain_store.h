#pragma once

// The secure store over the desktop's Secret Service (libsecret, synchronous calls). Each key is
// one item of the default collection with the attributes service and account; there is no
// plaintext fallback, so without a running Secret Service writes fail and reads give none.

#include "core/secure/secure_store.h"

namespace quor {

class KeychainStore final : public SecureStore {
 public:
  explicit KeychainStore(QString service) : service_(std::move(service)) {}

  const QString& service() const { return service_; }

  std::optional<QString> string(QStringView key) const override;
  std::expected<void, SecureStoreError> set(const std::optional<QString>& value,
                                            QStringView key) override;

 private:
  QString service_;
};

}  // namespace quor
