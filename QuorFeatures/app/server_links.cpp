/*
 * Tests an address for https and a host, then hands it to one opener shared by the whole process,
 * which setOpener replaces for every instance.
 */
#include "QuorFeatures/app/server_links.h"

#include "core/log/log.h"

#include <QDesktopServices>

namespace quor {

namespace {
ServerLinks::Opener& opener() {
  static ServerLinks::Opener open = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
  return open;
}
}  // namespace

ServerLinks::ServerLinks(QObject* parent) : QObject(parent) {}

bool ServerLinks::isOpenable(const QUrl& url) {
  return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty();
}

bool ServerLinks::open(const QString& text) {
  // Strict parsing makes a malformed address invalid instead of repairing it.
  const QUrl url(text, QUrl::StrictMode);
  if (!isOpenable(url)) {
    log::error(Log::app(), "server link refused scheme=%1", pub(url.scheme()));
    return false;
  }
  return opener()(url);
}

void ServerLinks::setOpener(Opener open) { opener() = std::move(open); }

}  // namespace quor
