#include "core/defaults/user_defaults.h"

namespace quor {

std::optional<QByteArray> InMemoryDefaults::data(const QString& key) const {
  std::lock_guard guard(lock_);
  if (const auto it = values_.constFind(key); it != values_.constEnd()) return *it;
  return std::nullopt;
}

bool InMemoryDefaults::setData(const QString& key, const QByteArray& value) {
  std::lock_guard guard(lock_);
  values_.insert(key, value);
  return true;
}

bool InMemoryDefaults::contains(const QString& key) const {
  std::lock_guard guard(lock_);
  return values_.contains(key);
}

bool InMemoryDefaults::remove(const QString& key) {
  std::lock_guard guard(lock_);
  values_.remove(key);
  return true;
}

}  // namespace quor
