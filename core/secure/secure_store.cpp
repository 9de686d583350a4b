/*
 * Keeps values in a hash that lives as long as the object, holding one mutex through each read and
 * write so that a reader copies its value before another thread can change it.
 */
#include "core/secure/secure_store.h"

namespace quor {

std::optional<QString> InMemorySecureStore::string(QStringView key) const {
  const std::lock_guard guard(lock_);
  const auto it = values_.constFind(key.toString());
  if (it == values_.cend()) return std::nullopt;
  return *it;
}

std::expected<void, SecureStoreError> InMemorySecureStore::set(const std::optional<QString>& value,
                                                               QStringView key) {
  const std::lock_guard guard(lock_);
  if (value) {
    values_.insert(key.toString(), *value);
  } else {
    values_.remove(key.toString());
  }
  return {};
}

}  // namespace quor
