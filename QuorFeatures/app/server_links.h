#pragma once

// Links that come from the server (the blocked screen's update address) are opened only when
// they are https with a host: the desktop's opener would also start local files, other schemes'
// handlers and launcher entries.

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>

namespace quor {

class ServerLinks : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
 public:
  using Opener = std::function<bool(const QUrl&)>;

  explicit ServerLinks(QObject* parent = nullptr);

  static bool isOpenable(const QUrl& url);
  // Hands an openable link to the desktop; false, with a log line, for any other.
  Q_INVOKABLE bool open(const QString& url);

  // Where links go; the desktop's opener unless a test replaces it.
  static void setOpener(Opener opener);
};

}  // namespace quor
