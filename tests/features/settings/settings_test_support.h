#pragma once

#include "core/defaults/defaults_suite.h"
#include "core/json/json.h"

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

#include <QList>
#include <QMutex>
#include <QString>

namespace quor::testing {

// Collects the log lines written while it lives.
class LogCapture {
 public:
  LogCapture() {
    lines().clear();
    previous_ = qInstallMessageHandler(&LogCapture::handle);
  }
  ~LogCapture() { qInstallMessageHandler(previous_); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  QStringList all() const {
    QMutexLocker lock(&mutex());
    return lines();
  }
  bool has(const QString& line) const { return all().contains(line); }
  QStringList matching(const QString& prefix) const {
    QStringList out;
    for (const QString& l : all()) {
      if (l.startsWith(prefix)) out.append(l);
    }
    return out;
  }

 private:
  static QStringList& lines() {
    static QStringList l;
    return l;
  }
  static QMutex& mutex() {
    static QMutex m;
    return m;
  }
  static void handle(QtMsgType, const QMessageLogContext&, const QString& message) {
    QMutexLocker lock(&mutex());
    lines().append(message);
  }
  QtMessageHandler previous_ = nullptr;
};

}  // namespace quor::testing
