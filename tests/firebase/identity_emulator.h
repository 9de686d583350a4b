#pragma once

// The identity service's emulator (npm firebase-tools) for tests: started on 127.0.0.1 with
// free ports in a throwaway folder, stopped by its pid, with the emulator's own admin calls
// (out-of-band codes, clearing, disabling and deleting accounts, configuration).

#include "QuorFirebase/identity_client.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <optional>

namespace quor::test {

class IdentityEmulator {
 public:
  static constexpr auto kProject = "demo-quor";
  static constexpr auto kApiKey = "fake-api-key";

  IdentityEmulator();
  ~IdentityEmulator();

  // Starts the emulator and waits until it answers; false with a reason when it cannot.
  bool start(QString* why);
  void stop();

  QString hostPort() const;
  IdentityOptions options() const;

  // The emulator's admin calls; each waits for its answer.
  void clearAccounts();
  QJsonArray oobCodes();
  std::optional<QString> oobCode(const QString& email, const QString& requestType);
  bool applyOobCode(const QString& code);
  bool setImprovedEmailPrivacy(bool on);
  bool disableUser(const QString& uid);
  bool deleteUser(const QString& uid);

  // One request, waited for: status (0 when unreachable) and JSON body.
  std::pair<int, QJsonObject> call(const QByteArray& method, const QString& path,
                                   const QJsonObject& body = {}, bool owner = false);

 private:
  QTemporaryDir folder_;
  std::unique_ptr<QProcess> process_;
  quint16 port_ = 0;
};

}  // namespace quor::test
