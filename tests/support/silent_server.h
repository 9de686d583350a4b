#pragma once

// A loopback server that accepts connections, reads what arrives and never answers: the peer a
// client's transfer time-out exists for.

#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

namespace quor::testing {

class SilentServer {
 public:
  SilentServer() {
    server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        ++accepted_;
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] { socket->readAll(); });
        sockets_.append(socket);
      }
    });
  }

  bool isListening() const { return server_.isListening(); }
  quint16 port() const { return server_.serverPort(); }
  QString hostPort() const { return QStringLiteral("127.0.0.1:%1").arg(port()); }
  QUrl url(const QString& path) const {
    return QUrl(QStringLiteral("http://%1%2").arg(hostPort(), path));
  }
  int accepted() const { return accepted_; }

 private:
  QTcpServer server_;
  QList<QPointer<QTcpSocket>> sockets_;
  int accepted_ = 0;
};

}  // namespace quor::testing
