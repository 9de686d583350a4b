/*
 * Supplies the system's network monitor on top of Qt's QNetworkInformation, with a fixed satisfied
 * report where Qt cannot tell.
 */
#include "live_session_seams.h"

#include <QNetworkInformation>
#include <QObject>
#include <QPointer>

namespace quor {

namespace {

bool satisfied(QNetworkInformation::Reachability reachability) {
  return reachability != QNetworkInformation::Reachability::Disconnected;
}

class SystemPathMonitor final : public NetworkPathMonitor {
 public:
  void start(std::function<void(bool)> onPath) override {
    // A repeated start drops the earlier subscription, so a change is not reported twice.
    cancel();
    QNetworkInformation* info = QNetworkInformation::instance();
    if (!info) {
      QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
      info = QNetworkInformation::instance();
    }
    if (!info || !info->supports(QNetworkInformation::Feature::Reachability)) {
      onPath(true);
      return;
    }
    // The context object is info, not this monitor, so the connection lasts until cancel or the
    // destructor removes it.
    connection_ =
        QObject::connect(info, &QNetworkInformation::reachabilityChanged, info,
                         [onPath](QNetworkInformation::Reachability r) { onPath(satisfied(r)); });
    // This first report runs inside start, so the callback's targets must be ready before start is
    // called.
    onPath(satisfied(info->reachability()));
  }

  void cancel() override { QObject::disconnect(connection_); }

  ~SystemPathMonitor() override { cancel(); }

 private:
  QMetaObject::Connection connection_;
};

}  // namespace

std::shared_ptr<NetworkPathMonitor> makeSystemPathMonitor() {
  return std::make_shared<SystemPathMonitor>();
}

}  // namespace quor
