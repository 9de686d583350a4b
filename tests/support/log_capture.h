#pragma once

// The log lines written while a LogCapture lives, for tests that check what was logged.

#include <QMutex>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace quor::testing {

// Collects the log lines written while it lives.
class LogCapture {
 public:
  LogCapture() {
    QMutexLocker lock(&mutex());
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
  qsizetype count(const QString& line) const { return all().count(line); }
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
