/*
 * Keeps keyed bytes in a hash in memory; each method here holds the one mutex while it touches the
 * hash, so calls from several threads run one after another.
 */
#include "core/defaults/user_defaults.h"

namespace quor {

std::optional<QByteArray> InMemoryDefaults::data(const QString& key) const {
  std::lock_guard guard(lock_);
  if (const auto it = values_.constFind(key); it != values_.constEnd()) return *it;
  return std::nullopt;
}

DefaultsWrite InMemoryDefaults::setData(const QString& key, const QByteArray& value) {
  std::lock_guard guard(lock_);
  values_.insert(key, value);
  return {};
}

bool InMemoryDefaults::contains(const QString& key) const {
  std::lock_guard guard(lock_);
  return values_.contains(key);
}

DefaultsWrite InMemoryDefaults::remove(const QString& key) {
  std::lock_guard guard(lock_);
  // Removing an absent key changes nothing and still succeeds.
  values_.remove(key);
  return {};
}

}  // namespace quor
