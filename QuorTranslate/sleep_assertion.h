#pragma once

// Keeps the display from idle sleep while a live session is on screen, through the desktop's
// screen saver service on the session bus (org.freedesktop.ScreenSaver Inhibit / UnInhibit). At
// most one inhibition is held. Without a session bus or the service it logs once and does
// nothing else.

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <cstdint>
#include <optional>

namespace quor {

class SleepAssertion : public QObject {
  Q_OBJECT
 public:
  static constexpr auto kService = "org.freedesktop.ScreenSaver";
  static constexpr auto kPath = "/org/freedesktop/ScreenSaver";
  static constexpr auto kInterface = "org.freedesktop.ScreenSaver";
  static constexpr auto kReason = "A live session is on screen";

  // On the session bus, connected when first needed.
  explicit SleepAssertion(QObject* parent = nullptr);
  explicit SleepAssertion(QDBusConnection bus, QObject* parent = nullptr);
  ~SleepAssertion() override;

  void setActive(bool on);
  // Whether an inhibition is held or on its way.
  bool isActive() const { return wanted_; }

 signals:
  // An Inhibit was answered or an UnInhibit sent (for tests).
  void settled();

 private:
  void inhibit();
  void uninhibit();
  void unavailable(const QString& why);

  QDBusConnection& bus();

  std::optional<QDBusConnection> bus_;
  bool wanted_ = false;
  bool inFlight_ = false;
  std::optional<std::uint32_t> cookie_;
  bool loggedUnavailable_ = false;
};

}  // namespace quor
