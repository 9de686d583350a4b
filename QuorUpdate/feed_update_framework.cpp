/*
 * Checks a signed feed for a newer package, downloads and verifies it, and offers it for
 * installation. A timer or the user starts a cycle, and only one runs at a time. Each cycle
 * fetches the feed and its signature, verifies, parses and compares versions, then fetches the
 * package, checks size, digest and signature, and writes it to the staging folder. Every outcome
 * of a completed cycle goes through finish, which ends the checking state before telling the user
 * and the delegate. The coroutine tests a guarded pointer after each wait, as the object may have
 * gone meanwhile.
 */
#include "QuorUpdate/feed_update_framework.h"

#include "core/library/late_library.h"
#include "core/log/log.h"

#include <qcoro/qcoronetworkreply.h>
#include <qcoro/qcorotask.h>

#include <nlohmann/json.hpp>

#include <sodium.h>

#include <QCryptographicHash>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QNetworkReply>
#include <QPointer>
#include <QSaveFile>
#include <QSslConfiguration>
#include <QVersionNumber>

#include <memory>

namespace quor {

namespace {

// Names are not resolved: apart from localhost, only a literal loopback IP passes, since any other
// name gives a null address.
bool isLoopback(const QUrl& url) {
  const QString host = url.host();
  if (host == QLatin1String("localhost")) return true;
  const QHostAddress address(host);
  return !address.isNull() && address.isLoopback();
}

// libsodium's calls, resolved when a signature is first checked rather than linked: loading the
// library with the program would lengthen every start, also of those that find no update.
struct Sodium {
  decltype(crypto_sign_verify_detached)* verifyDetached = nullptr;
};

// Its calls are null when the library, one of its calls or its start is missing: then nothing
// verifies, and `missing` says why.
const LateCalls<Sodium>& sodium() {
  return lateCalls<Sodium>("libsodium.so.23", [](LateLibrary& library, Sodium& calls) {
    decltype(sodium_init)* init = nullptr;
    if (!library.resolve(init, "sodium_init") ||
        !library.resolve(calls.verifyDetached, "crypto_sign_verify_detached"))
      return false;
    // sodium_init answers 0 on the first start and 1 when already started, so only a negative
    // result is a failure.
    if (init() < 0) library.fail("could not be started (sodium_init)");
    return library.missing().empty();
  });
}

// True only for a valid detached signature over the whole message. Lengths are tested first
// because the library reads fixed sizes (64 and 32 bytes) through bare pointers. A missing library
// also gives false.
bool verifies(const QByteArray& message, const QByteArray& signature, const QByteArray& key) {
  if (signature.size() != crypto_sign_BYTES || key.size() != crypto_sign_PUBLICKEYBYTES) {
    return false;
  }
  const Sodium* api = sodium().calls;
  return api != nullptr &&
         api->verifyDetached(reinterpret_cast<const unsigned char*>(signature.constData()),
                             reinterpret_cast<const unsigned char*>(message.constData()),
                             static_cast<unsigned long long>(message.size()),
                             reinterpret_cast<const unsigned char*>(key.constData())) == 0;
}

struct FeedEntry {
  QString version;
  QString displayVersion;
  QUrl packageURL;
  qint64 size = 0;
  QByteArray sha256;
  QByteArray packageSignature;
};

// Turns the feed's JSON into an entry, or gives none if a required field is missing, has the wrong
// type or is out of range. Addresses are only parsed here; runCycle decides whether the package
// address is accepted.
std::optional<FeedEntry> parseFeed(const QByteArray& body) {
  const nlohmann::json json = nlohmann::json::parse(body.constBegin(), body.constEnd(), nullptr,
                                                    /*allow_exceptions=*/false);
  if (!json.is_object()) return std::nullopt;
  auto text = [&](const char* key) -> std::optional<QString> {
    const auto it = json.find(key);
    if (it == json.end() || !it->is_string()) return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
  };
  FeedEntry entry;
  const auto version = text("version");
  const auto url = text("package_url");
  const auto digest = text("sha256");
  const auto signature = text("package_signature");
  const auto size = json.find("size");
  // The size must be a non-negative whole number in the JSON: -5, 1.5 and a quoted "12" are all
  // refused.
  if (!version || !url || !digest || !signature || size == json.end() ||
      !size->is_number_unsigned()) {
    return std::nullopt;
  }
  const auto bytes = size->get<std::uint64_t>();
  // Tested while still unsigned, so a huge value cannot turn negative in the cast to qint64 below.
  if (bytes == 0 || bytes > std::uint64_t(FeedUpdateFramework::kMaxPackageBytes)) {
    return std::nullopt;
  }
  entry.version = *version;
  // The display version is optional; the plain version stands in for it.
  entry.displayVersion = text("display_version").value_or(*version);
  entry.packageURL = QUrl(*url, QUrl::StrictMode);
  entry.size = qint64(bytes);
  entry.sha256 = QByteArray::fromHex(digest->toLatin1());
  entry.packageSignature = QByteArray::fromBase64(signature->toLatin1());
  // A SHA-256 digest is 32 bytes, so 64 hex digits. The version must start with a number, or it
  // could not be compared.
  if (entry.sha256.size() != 32 || QVersionNumber::fromString(entry.version).isNull()) {
    return std::nullopt;
  }
  return entry;
}

// A file name of our own: nothing of the server's choosing reaches the disk's names.
QString stagedName(const FeedEntry& entry) {
  QString version = entry.version;
  for (QChar& c : version) {
    // For example, 2.0-beta/1 becomes 2.0_beta_1, so a slash cannot lead into another folder.
    if (!c.isLetterOrNumber() && c != QLatin1Char('.')) c = QLatin1Char('_');
  }
  return QStringLiteral("quortranslate_%1.deb").arg(version);
}

}  // namespace

// Surrounding white space is allowed, but any other character outside base64 gives none. The
// result must be exactly 32 bytes, usually 44 characters of text.
std::optional<QByteArray> FeedUpdateFramework::decodePublicKey(const QString& base64) {
  const auto decoded = QByteArray::fromBase64Encoding(base64.trimmed().toLatin1(),
                                                      QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded || decoded.decoded.size() != crypto_sign_PUBLICKEYBYTES) return std::nullopt;
  return decoded.decoded;
}

// Takes https to any host, but plain http only to this machine. Used for both the feed and the
// package address.
bool FeedUpdateFramework::isAcceptedAddress(const QUrl& url) {
  if (!url.isValid() || url.host().isEmpty()) return false;
  if (url.scheme() == QLatin1String("https")) return true;
  return url.scheme() == QLatin1String("http") && isLoopback(url);
}

bool FeedUpdateFramework::openWithSoftwareInstaller(const QString& packagePath) {
  return QDesktopServices::openUrl(QUrl::fromLocalFile(packagePath));
}

FeedUpdateFramework::FeedUpdateFramework(Options options, QObject* parent)
    : UpdateFramework(parent), options_(std::move(options)) {
  // Decided once: without a usable address, key and folder, the timer never starts and no check
  // can run.
  configured_ = isAcceptedAddress(options_.feedURL) &&
                options_.publicKey.size() == crypto_sign_PUBLICKEYBYTES &&
                !options_.stagingFolder.isEmpty();
  if (!options_.handToInstaller) options_.handToInstaller = &openWithSoftwareInstaller;
  // Redirects may go from http to https but not from https to http.
  network_.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
  schedule_.setSingleShot(true);
  // Single shot and rearmed by hand, because the first delay differs from the later interval. It
  // is rearmed even when the cycle was refused because another was running.
  connect(&schedule_, &QTimer::timeout, this, [this] {
    cycle(false);
    schedule_.start(options_.checkEvery);
  });
}

FeedUpdateFramework::~FeedUpdateFramework() = default;

void FeedUpdateFramework::start() {
  if (configured_) schedule_.start(options_.firstCheckAfter);
}

bool FeedUpdateFramework::canCheckForUpdates() const { return configured_ && !checking_; }

void FeedUpdateFramework::checkForUpdatesByUser() { cycle(true); }

void FeedUpdateFramework::setChecking(bool checking) {
  // The signal is sent only on a real change.
  if (checking == checking_) return;
  checking_ = checking;
  emit canCheckForUpdatesChanged(canCheckForUpdates());
}

void FeedUpdateFramework::cycle(bool userInitiated) {
  // A request during a running check is dropped without a notice.
  if (!canCheckForUpdates()) return;
  setChecking(true);
  QPointer<FeedUpdateFramework> self(this);
  cycleTask_ = TaskHandle::start([self, userInitiated](CancellationToken) -> QCoro::Task<void> {
    if (!self) co_return;
    auto running = self->runCycle(userInitiated);
    co_await std::move(running);
  });
}

// Downloads one address into memory, with a size cap and a time limit. Failures are not thrown:
// the result has ok false and an empty body.
QCoro::Task<FeedUpdateFramework::Download> FeedUpdateFramework::fetch(
    QUrl url, qint64 maxBytes, std::chrono::milliseconds timeout) {
  QNetworkRequest request(url);
  // A server that accepts and never answers would otherwise keep the check running for good.
  request.setTransferTimeout(static_cast<int>(timeout.count()));
  if (!options_.extraCaCertificates.isEmpty() && url.scheme() == QLatin1String("https")) {
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.addCaCertificates(options_.extraCaCertificates);
    request.setSslConfiguration(ssl);
  }
  QNetworkReply* reply = network_.get(request);
  // Shared between the handler and the coroutine, which both append to it.
  auto body = std::make_shared<QByteArray>();
  auto capped = std::make_shared<bool>(false);
  connect(reply, &QNetworkReply::readyRead, reply, [reply, body, capped, maxBytes] {
    body->append(reply->readAll());
    // Stops while data is still arriving, so an oversized answer is not read to its end.
    if (body->size() > maxBytes) {
      *capped = true;
      reply->abort();
    }
  });
  co_await reply;
  // Takes what arrived after the last signal; the size is therefore tested again below.
  body->append(reply->readAll());
  reply->deleteLater();
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  // Aborting at the cap also reports a cancelled operation, so the flag keeps that from being
  // logged as a timeout.
  if (!*capped && (reply->error() == QNetworkReply::OperationCanceledError ||
                   reply->error() == QNetworkReply::TimeoutError)) {
    log::error(Log::update(), "update transfer timed out: %1", pub(url.path()));
  }
  Download result;
  // Only status 200 counts: an empty 204 or a partial 206 is a failure even without a network
  // error.
  result.ok = !*capped && reply->error() == QNetworkReply::NoError && status == 200 &&
              body->size() <= maxBytes;
  if (result.ok) result.body = std::move(*body);
  co_return result;
}

QCoro::Task<void> FeedUpdateFramework::runCycle(bool userInitiated) {
  QPointer<FeedUpdateFramework> self(this);
  // Without the signature checker no feed could be trusted: say so, rather than call every feed
  // badly signed.
  if (const auto& checker = sodium(); checker.calls == nullptr) {
    log::error(Log::update(), "update_library_missing %1", pub(checker.missing));
    finish(userInitiated, UpdateError{QString::fromLatin1(kErrorDomain), libraryMissing},
           QString::fromStdString(checker.missing));
    co_return;
  }
  const QUrl feedURL = options_.feedURL;
  QUrl signatureURL = feedURL;
  // Extends the path alone, so a query stays in place: /feed.json?a=1 gives /feed.json.sig?a=1.
  signatureURL.setPath(feedURL.path() + QStringLiteral(".sig"));

  auto feedFetch = fetch(feedURL, kMaxFeedBytes, options_.feedTimeout);
  const Download feed = co_await std::move(feedFetch);
  if (!self) co_return;
  auto signatureFetch = self->fetch(signatureURL, kMaxSignatureBytes, self->options_.feedTimeout);
  const Download signature = co_await std::move(signatureFetch);
  if (!self) co_return;
  const QString domain = QString::fromLatin1(kErrorDomain);
  if (!feed.ok || !signature.ok) {
    self->finish(userInitiated, UpdateError{domain, feedUnavailable});
    co_return;
  }
  const QByteArray signatureBytes = QByteArray::fromBase64(signature.body.trimmed());
  // Verified before parsing, so the parser only sees bytes signed with the configured key.
  if (!verifies(feed.body, signatureBytes, self->options_.publicKey)) {
    self->finish(userInitiated, UpdateError{domain, badFeedSignature});
    co_return;
  }
  const std::optional<FeedEntry> entry = parseFeed(feed.body);
  if (!entry) {
    self->finish(userInitiated, UpdateError{domain, badFeed});
    co_return;
  }
  const QVersionNumber current = QVersionNumber::fromString(self->options_.currentVersion);
  // Compared number by number, so 1.10 is above 1.9. An equal or older version ends the cycle as
  // no update, so a feed cannot lead to a downgrade.
  if (QVersionNumber::fromString(entry->version) <= current) {
    self->finish(userInitiated, UpdateError{domain, kNoUpdateFound});
    co_return;
  }
  if (!isAcceptedAddress(entry->packageURL)) {
    self->finish(userInitiated, UpdateError{domain, insecureAddress});
    co_return;
  }
  // The declared size is the cap: one byte more aborts the transfer, and one byte less fails the
  // test below.
  auto packageFetch = self->fetch(entry->packageURL, entry->size, self->options_.packageTimeout);
  const Download package = co_await std::move(packageFetch);
  if (!self) co_return;
  if (!package.ok || package.body.size() != entry->size) {
    self->finish(userInitiated, UpdateError{domain, downloadFailed});
    co_return;
  }
  if (QCryptographicHash::hash(package.body, QCryptographicHash::Sha256) != entry->sha256) {
    self->finish(userInitiated, UpdateError{domain, badDigest});
    co_return;
  }
  if (!verifies(package.body, entry->packageSignature, self->options_.publicKey)) {
    self->finish(userInitiated, UpdateError{domain, badPackageSignature});
    co_return;
  }
  // Only verified bytes reach the disk, in a folder and a file only this user can read.
  const QString folder = self->options_.stagingFolder;
  // mkpath also succeeds for an existing folder, so its permissions are set again on each staging.
  if (!QDir().mkpath(folder) ||
      !QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
    self->finish(userInitiated, UpdateError{domain, cannotStage});
    co_return;
  }
  const QString path = QDir(folder).filePath(stagedName(*entry));
  QSaveFile file(path);
  // QSaveFile writes to a temporary file that takes the final name only on commit, so a failure
  // leaves no partial package there. Permissions are narrowed before that.
  if (!file.open(QIODevice::WriteOnly) || file.write(package.body) != package.body.size() ||
      !file.setPermissions(QFile::ReadOwner | QFile::WriteOwner) || !file.commit()) {
    self->finish(userInitiated, UpdateError{domain, cannotStage});
    co_return;
  }
  // Comes before the install offer, so the ready notice and the renewed permission to check reach
  // the application first.
  self->finish(userInitiated, std::nullopt, entry->displayVersion);
  if (self->delegate_) {
    auto install = self->options_.handToInstaller;
    auto notify = self->options_.notify;
    // Captures copies and not this object, so the action still works after the framework is gone.
    self->delegate_->willInstallUpdateOnQuit(entry->displayVersion, [install, notify, path] {
      if (install(path)) return;
      log::error(Log::update(), "update_handoff_failed");
      // Only the user starts an install: tell them where the package waits, to open it themselves.
      if (notify) {
        notify(QStringLiteral("update.handoff.title"), QStringLiteral("update.handoff.body"), path);
      }
    });
  }
}

void FeedUpdateFramework::finish(bool userInitiated, std::optional<UpdateError> error,
                                 const QString& detail) {
  // First, so whoever is told below can already start another check.
  setChecking(false);
  // Scheduled cycles show no notice here; the delegate hears of both kinds.
  if (userInitiated && options_.notify) {
    if (!error) {
      options_.notify(QStringLiteral("update.ready.title"), QStringLiteral("update.ready.body"),
                      detail);
    } else if (error->code == libraryMissing) {
      options_.notify(QStringLiteral("update.failed.title"),
                      QStringLiteral("update.failed.library.body"), detail);
    } else if (error->code == kNoUpdateFound) {
      options_.notify(QStringLiteral("update.none.title"), QStringLiteral("update.none.body"),
                      options_.currentVersion);
    } else {
      options_.notify(QStringLiteral("update.failed.title"), QStringLiteral("update.failed.body"),
                      {});
    }
  }
  if (delegate_) delegate_->didFinishUpdateCycle(userInitiated, error);
}

}  // namespace quor
