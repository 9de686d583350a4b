#pragma once

#include "core/defaults/defaults_suite.h"
#include "core/json/json.h"
#include "tests/support/log_capture.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace quor::testing {

// A user-defaults suite in a temporary folder, never the user's own config.
struct TempDefaults {
  QTemporaryDir dir;
  std::unique_ptr<DefaultsSuite> defaults =
      std::make_unique<DefaultsSuite>(dir.filePath("suite.ini"));

  // Opens the same file again, as the next launch would.
  std::unique_ptr<DefaultsSuite> reopen() {
    defaults.reset();
    defaults = std::make_unique<DefaultsSuite>(dir.filePath("suite.ini"));
    return nullptr;
  }

  Json stored(const QString& key) const {
    DefaultsSuite fresh(dir.filePath("suite.ini"));
    auto bytes = fresh.data(key);
    if (!bytes) return Json();
    return json::parse(*bytes).value_or(Json());
  }
  void put(const QString& key, const QByteArray& bytes) { defaults->setData(key, bytes); }
};

}  // namespace quor::testing
