#pragma once

// In-memory user defaults that count the writes reaching them: what "saved" means for a
// settings store under test.

#include "core/defaults/user_defaults.h"

namespace quor::testing {

class CountingDefaults final : public UserDefaults {
 public:
  std::optional<QByteArray> data(const QString& key) const override { return inner.data(key); }
  DefaultsWrite setData(const QString& key, const QByteArray& value) override {
    ++writes;
    return inner.setData(key, value);
  }
  bool contains(const QString& key) const override { return inner.contains(key); }
  DefaultsWrite remove(const QString& key) override { return inner.remove(key); }
  DefaultsWrite flush() override { return {}; }

  InMemoryDefaults inner;
  int writes = 0;
};

}  // namespace quor::testing
