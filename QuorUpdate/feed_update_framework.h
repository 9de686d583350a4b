#pragma once

// The update framework over a signed feed. The feed is a small JSON document at an https
// address of the build configuration, with a detached Ed25519 signature beside it (the feed's
// address plus ".sig") made with the key whose public half is build configuration:
//
//   {"version": "0.2.0", "display_version": "0.2.0",
//    "package_url": "https://.../quortranslate_0.2.0_amd64.deb",
//    "size": 12345, "sha256": "<hex>", "package_signature": "<base64 Ed25519 over the package>"}
//
// A newer version's package is downloaded over https into a private folder, and its size,
// digest and signature are checked before anything else touches it. The install action hands
// the verified package to the desktop's software installer; nothing downloaded is ever run here.

#include "QuorUpdate/update_framework.h"
#include "core/async/task.h"

#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QSslCertificate>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

namespace quor {

class FeedUpdateFramework final : public UpdateFramework {
  Q_OBJECT
 public:
  // Error codes of kErrorDomain besides kNoUpdateFound.
  enum Code {
    feedUnavailable = 1,
    badFeedSignature = 2,
    badFeed = 3,
    downloadFailed = 4,
    badDigest = 5,
    badPackageSignature = 6,
    insecureAddress = 7,
    cannotStage = 8,
    // The signature checker (libsodium) or one of its calls is missing.
    libraryMissing = 9,
  };

  static constexpr qint64 kMaxFeedBytes = 64 * 1024;
  static constexpr qint64 kMaxSignatureBytes = 1024;
  static constexpr qint64 kMaxPackageBytes = qint64(1) << 30;

  struct Options {
    QUrl feedURL;
    QByteArray publicKey;  // 32 bytes
    QString currentVersion;
    QString stagingFolder;
    std::chrono::milliseconds firstCheckAfter{std::chrono::minutes(1)};
    std::chrono::milliseconds checkEvery{std::chrono::hours(24)};
    // How long a transfer may go without a byte before it counts as failed: the small feed and
    // its signature, and the package, which may crawl on a slow line without being stuck.
    std::chrono::milliseconds feedTimeout{std::chrono::seconds(30)};
    std::chrono::milliseconds packageTimeout{std::chrono::seconds(60)};
    // Trust anchors beyond the system's (tests' own CA).
    QList<QSslCertificate> extraCaCertificates;
    // Shows a small message for a check or an install the user started: the title's and the
    // body's localisation keys and the body's one argument.
    std::function<void(const QString& titleKey, const QString& bodyKey, const QString& argument)>
        notify;
    // Hands a verified package to the desktop's software installer.
    std::function<bool(const QString& packagePath)> handToInstaller;
  };

  // The key is base64; a feed that is not https (http for loopback only) or a key that does not
  // decode to 32 bytes leaves the framework unable to check.
  static std::optional<QByteArray> decodePublicKey(const QString& base64);
  static bool isAcceptedAddress(const QUrl& url);

  explicit FeedUpdateFramework(Options options, QObject* parent = nullptr);
  ~FeedUpdateFramework() override;

  void setDelegate(UpdaterDelegate* delegate) override { delegate_ = delegate; }
  void start() override;
  bool canCheckForUpdates() const override;
  void checkForUpdatesByUser() override;

  // The default installer: the desktop's opener for the package's type (its software installer).
  static bool openWithSoftwareInstaller(const QString& packagePath);

 private:
  struct Download {
    QByteArray body;
    bool ok = false;
  };
  void cycle(bool userInitiated);
  QCoro::Task<void> runCycle(bool userInitiated);
  QCoro::Task<Download> fetch(QUrl url, qint64 maxBytes, std::chrono::milliseconds timeout);
  // `detail` is the ready version, or what is missing for libraryMissing.
  void finish(bool userInitiated, std::optional<UpdateError> error, const QString& detail = {});
  void setChecking(bool checking);

  Options options_;
  QNetworkAccessManager network_;
  QTimer schedule_;
  UpdaterDelegate* delegate_ = nullptr;
  bool configured_ = false;
  bool checking_ = false;
  TaskHandle cycleTask_;
};

}  // namespace quor
