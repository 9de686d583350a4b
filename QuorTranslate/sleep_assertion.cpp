/*
 * Holds a screen saver inhibition by sending Inhibit asynchronously and keeping the cookie it
 * returns, which UnInhibit must hand back. What the caller wants (wanted_) is kept apart from what
 * the service has granted (cookie_) and from a request under way (inFlight_). The reply handler
 * reconciles them once the answer arrives.
 */
#include "QuorTranslate/sleep_assertion.h"

#include "core/log/log.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace quor {

SleepAssertion::SleepAssertion(QObject* parent) : QObject(parent) {}

SleepAssertion::SleepAssertion(QDBusConnection bus, QObject* parent)
    : QObject(parent), bus_(std::move(bus)) {}

QDBusConnection& SleepAssertion::bus() {
  if (!bus_) bus_ = QDBusConnection::sessionBus();
  return *bus_;
}

SleepAssertion::~SleepAssertion() {
  // Reads bus_ directly, as bus() would open a connection just to destroy the object. The call
  // does not wait for an answer.
  if (cookie_ && bus_ && bus_->isConnected()) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QString::fromLatin1(kService), QString::fromLatin1(kPath), QString::fromLatin1(kInterface),
        QStringLiteral("UnInhibit"));
    call << *cookie_;
    bus_->call(call, QDBus::NoBlock);
  }
}

void SleepAssertion::setActive(bool on) {
  if (on == wanted_) return;
  wanted_ = on;
  if (on) {
    // On, off and on again during one request sends a single Inhibit: the pending answer serves
    // the last wish.
    if (!inFlight_ && !cookie_) inhibit();
  } else if (cookie_) {
    uninhibit();
  }
  // Turned off while the Inhibit is on its way: its answer is released at once.
}

void SleepAssertion::inhibit() {
  if (!bus().isConnected()) {
    unavailable(QStringLiteral("no session bus"));
    return;
  }
  QDBusMessage call =
      QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                                     QString::fromLatin1(kInterface), QStringLiteral("Inhibit"));
  const QString app = QCoreApplication::applicationName().isEmpty()
                          ? QStringLiteral("QuorTranslate")
                          : QCoreApplication::applicationName();
  call << app << QString::fromLatin1(kReason);
  inFlight_ = true;
  // Being a child of this object, the watcher goes with it, so no reply reaches a destroyed one.
  auto* watcher = new QDBusPendingCallWatcher(bus().asyncCall(call), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
    w->deleteLater();
    inFlight_ = false;
    QDBusPendingReply<uint> reply = *w;
    if (reply.isError()) {
      unavailable(reply.error().message());
    } else {
      cookie_ = reply.value();
      if (!wanted_) {
        uninhibit();
        // uninhibit() has already emitted settled; going on would emit it twice for one answer.
        return;
      }
    }
    emit settled();
  });
}

void SleepAssertion::uninhibit() {
  QDBusMessage call =
      QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                                     QString::fromLatin1(kInterface), QStringLiteral("UnInhibit"));
  call << *cookie_;
  cookie_.reset();
  bus().call(call, QDBus::NoBlock);
  emit settled();
}

void SleepAssertion::unavailable(const QString& why) {
  if (loggedUnavailable_) return;
  loggedUnavailable_ = true;
  log::info(Log::app(), "keep_awake_unavailable reason=%1", pub(why));
}

}  // namespace quor
