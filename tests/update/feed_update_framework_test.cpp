// Against a loopback https feed of the test's own, signed with a key made for the run.

#include "QuorUpdate/feed_update_framework.h"
#include "QuorUpdate/app_updater.h"
#include "tests/support/event_loop.h"
#include "tests/support/silent_server.h"
#include "tools/loopback-servers/backend_test_server.h"

#include <sodium.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quor {
namespace {

using test::BackendTestServer;
using test::ScriptedAnswer;

// At file level because a Qt message handler is a plain function and cannot reach the fixture.
QStringList logged;
void capture(QtMsgType, const QMessageLogContext&, const QString& message) {
  logged.append(message);
}

// An Ed25519 pair made afresh for each instance. The fixture's pair signs what is served and gives
// the framework its public half; a second Keys() yields signatures that this public half does not
// accept.
struct Keys {
  QByteArray publicKey = QByteArray(crypto_sign_PUBLICKEYBYTES, 0);
  QByteArray secretKey = QByteArray(crypto_sign_SECRETKEYBYTES, 0);
  Keys() {
    // sodium_init() returns 1 when the library is already initialised, as it is from the second
    // instance on; only a negative result is a failure.
    EXPECT_GE(sodium_init(), 0);
    crypto_sign_keypair(reinterpret_cast<unsigned char*>(publicKey.data()),
                        reinterpret_cast<unsigned char*>(secretKey.data()));
  }
  // Returns the raw detached signature; serve() encodes it as Base64. Its length is fixed, so none
  // is asked for.
  QByteArray sign(const QByteArray& message) const {
    QByteArray signature(crypto_sign_BYTES, 0);
    crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(message.constData()),
                         static_cast<unsigned long long>(message.size()),
                         reinterpret_cast<const unsigned char*>(secretKey.constData()));
    return signature;
  }
};

class FeedUpdates : public ::testing::Test {
 protected:
  void SetUp() override { logged.clear(); }

  // Serves the feed, its signature and the package; `tamper` changes what is served.
  void serve(
      const QString& version,
      std::function<void(QByteArray& feed, QByteArray& sig, QByteArray& package)> tamper = {},
      std::optional<QUrl> packageURL = {}) {
    // Starts as a Debian package does, with the ar magic and the name of the first member: 8 + 16
    // = 24 bytes, then 4096 of filler, 4120 in all.
    QByteArray package = QByteArray("!<arch>\ndebian-binary   ") + QByteArray(4096, 'x');
    const QByteArray digest = QCryptographicHash::hash(package, QCryptographicHash::Sha256).toHex();
    // Each arg() call fills the lowest place numbers still open: version and address take %1 and
    // %2, the size %3, digest and signature %4 and %5. The calls must stay in this order.
    QByteArray feed =
        QStringLiteral(R"({"version":"%1","display_version":"%1","package_url":"%2","size":%3,)"
                       R"("sha256":"%4","package_signature":"%5"})")
            .arg(version,
                 packageURL.value_or(server->url(QStringLiteral("/pkg/quor.deb"))).toString())
            .arg(package.size())
            .arg(QString::fromLatin1(digest), QString::fromLatin1(keys.sign(package).toBase64()))
            .toUtf8();
    QByteArray signature = keys.sign(feed).toBase64();
    // Runs after the digest and both signatures are made, so a change to one part no longer fits
    // the others.
    if (tamper) tamper(feed, signature, package);
    server->enqueue("GET", "/feed.json", ScriptedAnswer::json(200, feed));
    server->enqueue("GET", "/feed.json.sig", ScriptedAnswer::json(200, signature));
    server->enqueue("GET", "/pkg/quor.deb", ScriptedAnswer::json(200, package));
  }

  struct Run {
    std::optional<QString> readyVersion;
    std::function<void()> install;
    QStringList notices;
    QStringList noticeArguments;
  };

  // Runs one check started by the user and returns a copy of what it reported. The updater is gone
  // by then, so an install action that a test runs later has to work without it.
  Run check(std::optional<QUrl> feedURL = {},
            std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
    FeedUpdateFramework::Options options;
    options.feedURL = feedURL.value_or(server->url(QStringLiteral("/feed.json")));
    options.feedTimeout = timeout;
    options.packageTimeout = timeout;
    options.publicKey = keys.publicKey;
    options.currentVersion = QStringLiteral("0.1.0");
    options.stagingFolder = staging.filePath(QStringLiteral("updates"));
    options.extraCaCertificates = BackendTestServer::caCertificates();
    // Far longer than a check may take here, so that a timed first check does not mix with the one
    // started below.
    options.firstCheckAfter = std::chrono::hours(1);
    // Shared with the callbacks, which may still be called when a test runs install() after this
    // method has returned. Such late notices reach lastRun, not the returned copy.
    auto run = std::make_shared<Run>();
    lastRun = run;
    options.notify = [run](const QString& title, const QString&, const QString& argument) {
      run->notices.append(title);
      run->noticeArguments.append(argument);
    };
    options.handToInstaller = [this](const QString& path) {
      handedOver.append(path);
      return installerOpens;
    };
    auto framework = std::make_unique<FeedUpdateFramework>(std::move(options));
    bool canCheck = false;
    // Installed before the updater is created and removed after it is destroyed, so log lines from
    // both ends of its life are caught too.
    QtMessageHandler previous = qInstallMessageHandler(&capture);
    {
      AppUpdater updater(
          std::move(framework),
          [run](const QString& version, std::function<void()> install) {
            run->readyVersion = version;
            run->install = std::move(install);
          },
          [&](bool value) { canCheck = value; });
      EXPECT_TRUE(canCheck);
      updater.checkForUpdates();
      // The value has to drop before checkForUpdates() returns; otherwise the wait below would be
      // satisfied at once by the true reported at creation.
      EXPECT_FALSE(canCheck);
      EXPECT_TRUE(testing::pumpUntil([&] { return canCheck; }));
    }
    qInstallMessageHandler(previous);
    return *run;
  }

  QStringList updateFailures() const { return logged.filter(QStringLiteral("update_failed")); }

  Keys keys;
  std::unique_ptr<BackendTestServer> server =
      std::make_unique<BackendTestServer>(BackendTestServer::Scheme::https);
  QTemporaryDir staging;
  QStringList handedOver;
  bool installerOpens = true;
  // What the last check's callbacks record, also after it returned.
  std::shared_ptr<Run> lastRun;
};

TEST_F(FeedUpdates, ASignedNewerVersionIsStagedVerifiedAndHandedToTheInstaller) {
  serve(QStringLiteral("0.2.0"));
  Run run = check();
  // Fatal on a mismatch, since calling an empty install below would throw.
  ASSERT_EQ(run.readyVersion, QStringLiteral("0.2.0"));
  EXPECT_TRUE(updateFailures().isEmpty());
  EXPECT_EQ(run.notices, QStringList{QStringLiteral("update.ready.title")});
  // A ready update is only announced; the package goes to the installer when install() runs.
  EXPECT_TRUE(handedOver.isEmpty());
  run.install();
  ASSERT_EQ(handedOver.size(), 1);
  const QFileInfo staged(handedOver[0]);
  // The staged name comes from the version, not from the address, which ends in quor.deb.
  EXPECT_EQ(staged.fileName(), QStringLiteral("quortranslate_0.2.0.deb"));
  // None of these three bits may be set: the file is not readable by group or others, nor writable
  // by others.
  EXPECT_EQ(staged.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther),
            QFileDevice::Permissions());
  EXPECT_FALSE(staged.isExecutable());
}

// The install is the user's click (the badge, or a restart): when no installer opens, they are
// told where the verified package is.
TEST_F(FeedUpdates, AnInstallerThatDoesNotOpenIsToldWithThePackagesPlace) {
  // The callback reads this member when it is called, so it only has to be set before install().
  installerOpens = false;
  serve(QStringLiteral("0.2.0"));
  Run run = check();
  ASSERT_TRUE(run.install);
  // check() has already put the former handler back, so the lines written by install() need their
  // own capture. The lines of the check are still in the list, hence the filter below.
  QtMessageHandler previous = qInstallMessageHandler(&capture);
  run.install();
  qInstallMessageHandler(previous);
  ASSERT_EQ(handedOver.size(), 1);
  // Read from lastRun because `run` was copied before the hand-over failed and holds only the
  // first notice.
  EXPECT_EQ(lastRun->notices, (QStringList{QStringLiteral("update.ready.title"),
                                           QStringLiteral("update.handoff.title")}));
  EXPECT_EQ(lastRun->noticeArguments.value(1), handedOver[0]);
  EXPECT_TRUE(QFileInfo::exists(handedOver[0]));
  EXPECT_EQ(logged.filter(QStringLiteral("update_handoff_failed")).size(), 1);
}

TEST_F(FeedUpdates, ABadSignatureOrDigestIsRefusedAndLogged) {
  struct Case {
    const char* name;
    std::function<void(QByteArray&, QByteArray&, QByteArray&)> tamper;
    int code;
  };
  // The first two cases break the match between feed and signature, so the check ends before the
  // package matters. In the third the feed still verifies: offset 30 lies in the filler behind the
  // 24 header bytes, so the size stays 4120 and only the SHA-256 differs.
  const Case cases[] = {
      {"feed changed after signing",
       [](QByteArray& feed, QByteArray&, QByteArray&) { feed.replace("0.2.0", "0.3.0"); },
       FeedUpdateFramework::badFeedSignature},
      {"signature of another key",
       [](QByteArray&, QByteArray& sig, QByteArray&) { sig = Keys().sign("x").toBase64(); },
       FeedUpdateFramework::badFeedSignature},
      {"package changed on the server",
       [](QByteArray&, QByteArray&, QByteArray& package) { package[30] = 'z'; },
       FeedUpdateFramework::badDigest},
  };
  for (const Case& c : cases) {
    // SetUp() runs once per test, not per case, so lines of the previous case would otherwise be
    // counted again.
    logged.clear();
    // A fresh server: a refused feed leaves its package unfetched in the script.
    server = std::make_unique<BackendTestServer>(BackendTestServer::Scheme::https);
    serve(QStringLiteral("0.2.0"), c.tamper);
    Run run = check();
    EXPECT_FALSE(run.readyVersion) << c.name;
    EXPECT_EQ(
        updateFailures(),
        QStringList{QStringLiteral("update_failed io.quortech.translate.update:%1").arg(c.code)})
        << c.name;
    EXPECT_EQ(run.notices, QStringList{QStringLiteral("update.failed.title")}) << c.name;
  }
  EXPECT_TRUE(handedOver.isEmpty());
  // Nothing unverified was left on disk.
  EXPECT_TRUE(QDir(staging.filePath(QStringLiteral("updates"))).isEmpty());
}

TEST_F(FeedUpdates, AServerThatNeverAnswersEndsTheCheckAsAFailure) {
  using namespace std::chrono_literals;
  testing::SilentServer silent;
  ASSERT_TRUE(silent.isListening());
  struct Case {
    const char* name;
    bool feedSilent;
    int code;
  };
  const Case cases[] = {
      {"feed", true, FeedUpdateFramework::feedUnavailable},
      {"package", false, FeedUpdateFramework::downloadFailed},
  };
  for (const Case& c : cases) {
    logged.clear();
    server = std::make_unique<BackendTestServer>(BackendTestServer::Scheme::https);
    // The package address is silent in both cases. With a silent feed it is never learned;
    // otherwise the feed arrives from the test server and the download is what stalls.
    serve(QStringLiteral("0.2.0"), {}, silent.url(QStringLiteral("/pkg/quor.deb")));
    // One silent server serves both cases and its count keeps growing, so each case compares with
    // the value at its own start. The increase shows that the check did connect and then ran into
    // the 300 ms limit.
    const int acceptedBefore = silent.accepted();
    // check() fails unless the check ends and the framework can check again.
    Run run =
        check(c.feedSilent ? std::optional(silent.url(QStringLiteral("/feed.json"))) : std::nullopt,
              300ms);
    EXPECT_GT(silent.accepted(), acceptedBefore) << c.name;
    EXPECT_FALSE(run.readyVersion) << c.name;
    EXPECT_EQ(
        updateFailures(),
        QStringList{QStringLiteral("update_failed io.quortech.translate.update:%1").arg(c.code)})
        << c.name;
    EXPECT_EQ(run.notices, QStringList{QStringLiteral("update.failed.title")}) << c.name;
  }
  EXPECT_TRUE(handedOver.isEmpty());
}

TEST_F(FeedUpdates, NoNewerVersionWritesNoLogLine) {
  // The same version as the one installed, so an equal version counts as not newer.
  serve(QStringLiteral("0.1.0"));
  Run run = check();
  EXPECT_FALSE(run.readyVersion);
  EXPECT_TRUE(updateFailures().isEmpty());
  EXPECT_EQ(run.notices, QStringList{QStringLiteral("update.none.title")});
  // The feed alone settles the matter; the package is not requested.
  EXPECT_TRUE(server->requestsTo("/pkg/quor.deb").isEmpty());
}

TEST(FeedUpdateConfiguration, AFeedThatIsNotHttpsOrAKeyThatIsNotEd25519CannotCheck) {
  // Any host may be used over https, plain http only on loopback, and other schemes such as file
  // are refused.
  EXPECT_TRUE(FeedUpdateFramework::isAcceptedAddress(
      QUrl(QStringLiteral("https://quortech.io/feed.json"))));
  EXPECT_TRUE(
      FeedUpdateFramework::isAcceptedAddress(QUrl(QStringLiteral("http://127.0.0.1:9/feed.json"))));
  EXPECT_FALSE(
      FeedUpdateFramework::isAcceptedAddress(QUrl(QStringLiteral("http://quortech.io/feed.json"))));
  EXPECT_FALSE(
      FeedUpdateFramework::isAcceptedAddress(QUrl(QStringLiteral("file:///tmp/feed.json"))));
  EXPECT_FALSE(FeedUpdateFramework::decodePublicKey(QStringLiteral("not base64!")));
  // Valid Base64 is not enough: these 16 bytes decode, but an Ed25519 public key has 32.
  EXPECT_FALSE(
      FeedUpdateFramework::decodePublicKey(QString::fromLatin1(QByteArray(16, 'k').toBase64())));
  EXPECT_TRUE(
      FeedUpdateFramework::decodePublicKey(QString::fromLatin1(QByteArray(32, 'k').toBase64())));
  FeedUpdateFramework::Options options;
  options.feedURL = QUrl(QStringLiteral("http://quortech.io/feed.json"));
  // Key and folder are filled in so that the plain http address is what keeps the framework from
  // checking.
  options.publicKey = QByteArray(32, 'k');
  options.stagingFolder = QStringLiteral("/tmp/x");
  FeedUpdateFramework framework(options);
  EXPECT_FALSE(framework.canCheckForUpdates());
}

}  // namespace
}  // namespace quor
