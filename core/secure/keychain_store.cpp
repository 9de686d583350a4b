// libsecret (through GLib's gio) must come before Qt, whose "signals" macro breaks its headers.
#include <libsecret/secret.h>

#include "core/secure/keychain_store.h"

#include "core/log/log.h"
#include "core/text/text.h"

#include <QByteArray>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace quor {
namespace {

// Items match on service and account only, so a write replaces whatever the item held before.
const SecretSchema* schema() {
  // The null name ends the attribute list, and the values after it fill libsecret's reserved
  // fields.
  static const SecretSchema s = {"io.quortech.translate.SecureStore",
                                 SECRET_SCHEMA_DONT_MATCH_NAME,
                                 {
                                     {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                     {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                     {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
                                 },
                                 0,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr};
  return &s;
}

// Takes ownership of the error and frees it, so the caller must not touch it afterwards. Without a
// GError, `what` becomes the message and the code stays 0.
SecureStoreError takeError(GError* error, const char* what) {
  SecureStoreError e;
  if (error) {
    e.domain = QString::fromUtf8(g_quark_to_string(error->domain));
    e.code = error->code;
    e.message = QString::fromUtf8(error->message);
    g_error_free(error);
  } else {
    e.domain = QStringLiteral("io.quortech.translate.SecureStore");
    e.message = QString::fromUtf8(what);
  }
  return e;
}

// Blocks until the Secret Service answers, so it belongs on the worker or on the thread of
// prepare(), not on a caller's thread. A failed call and a missing item both give none.
std::optional<QString> lookup(const QByteArray& service, const QByteArray& account) {
  GError* error = nullptr;
  SecretValue* value =
      secret_password_lookup_binary_sync(schema(), nullptr, &error, "service", service.constData(),
                                         "account", account.constData(), nullptr);
  if (error) g_error_free(error);
  if (!value) return std::nullopt;
  gsize length = 0;
  const gchar* bytes = secret_value_get(value, &length);
  // This copies the bytes, since the buffer belongs to the value released on the next line.
  const QByteArray data(bytes, static_cast<qsizetype>(length));
  secret_value_unref(value);
  return text::decodeUtf8Strict(data);
}

std::expected<void, SecureStoreError> store(const QByteArray& service, const QByteArray& account,
                                            const std::optional<QByteArray>& data) {
  GError* error = nullptr;
  if (!data) {
    // Nothing to delete is not an error: clear reports it as false without an error.
    secret_password_clear_sync(schema(), nullptr, &error, "service", service.constData(), "account",
                               account.constData(), nullptr);
    if (error) return std::unexpected(takeError(error, "delete failed"));
    return {};
  }
  // The label is only for people looking at the keyring; lookups go by the attributes.
  const QByteArray label = service + " " + account;
  SecretValue* secret = secret_value_new(data->constData(), data->size(), "text/plain");
  const gboolean stored = secret_password_store_binary_sync(
      schema(), SECRET_COLLECTION_DEFAULT, label.constData(), secret, nullptr, &error, "service",
      service.constData(), "account", account.constData(), nullptr);
  secret_value_unref(secret);
  if (!stored || error) return std::unexpected(takeError(error, "store failed"));
  return {};
}

SecureStoreError timedOut() {
  return SecureStoreError{QString::fromLatin1(KeychainStore::kTimedOutDomain), 0,
                          QStringLiteral("the Secret Service did not answer")};
}

}  // namespace

namespace {

// An error is dropped here, as a later libsecret call connects by itself when no service is ready.
void connectToSecretService() {
  GError* error = nullptr;
  // libsecret keeps the service it made for every later call of this process.
  SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
  if (error) g_error_free(error);
  if (service) g_object_unref(service);
}

// The one read made ahead, until a store takes it or writes its key.
struct Prefetch {
  QByteArray service;
  QByteArray account;
  std::mutex lock;
  std::condition_variable done;
  // The outer optional is empty until the read has ended, the inner one when the read found
  // nothing.
  std::optional<std::optional<QString>> value;
};

// Guards the pointer in pendingPrefetch(). The answer behind it has its own lock.
std::mutex& prefetchLock() {
  static std::mutex m;
  return m;
}

std::shared_ptr<Prefetch>& pendingPrefetch() {
  static std::shared_ptr<Prefetch> p;
  return p;
}

// Hands the prefetch to a single caller: the move empties the shared pointer, so a second call for
// the same key gets null. Another service or account leaves it in place.
std::shared_ptr<Prefetch> takePrefetch(const QByteArray& service, const QByteArray& account) {
  std::lock_guard guard(prefetchLock());
  std::shared_ptr<Prefetch>& pending = pendingPrefetch();
  if (!pending || pending->service != service || pending->account != account) return nullptr;
  return std::move(pending);
}

}  // namespace

void KeychainStore::prepare() { std::thread(connectToSecretService).detach(); }

void KeychainStore::awaitPreparedRead() {
  std::shared_ptr<Prefetch> pending;
  {
    // Only the pointer is copied under this lock, so the wait below does not hold up stores that
    // call takePrefetch().
    std::lock_guard guard(prefetchLock());
    pending = pendingPrefetch();
  }
  if (!pending) return;
  std::unique_lock guard(pending->lock);
  pending->done.wait(guard, [&] { return pending->value.has_value(); });
}

std::optional<bool> KeychainStore::preparedReadFound() {
  std::shared_ptr<Prefetch> pending;
  {
    std::lock_guard guard(prefetchLock());
    pending = pendingPrefetch();
  }
  if (!pending) return std::nullopt;
  std::lock_guard guard(pending->lock);
  if (!pending->value) return std::nullopt;
  return pending->value->has_value();
}

// The service and account are filled in before the prefetch is published and stay unchanged, so
// takePrefetch() may compare them without the prefetch's own lock. A second call replaces a
// prefetch not yet taken, while the earlier thread keeps its object alive through its captured
// pointer.
void KeychainStore::prepare(const QString& service, QStringView key) {
  auto prefetch = std::make_shared<Prefetch>();
  prefetch->service = service.toUtf8();
  prefetch->account = key.toUtf8();
  {
    std::lock_guard guard(prefetchLock());
    pendingPrefetch() = prefetch;
  }
  std::thread([prefetch] {
    connectToSecretService();
    // Read before the lock is taken, so preparedReadFound() can check for an answer without
    // waiting on the service.
    auto value = lookup(prefetch->service, prefetch->account);
    std::lock_guard guard(prefetch->lock);
    prefetch->value.emplace(std::move(value));
    prefetch->done.notify_all();
  }).detach();
}

// One thread runs the calls in order. It is never joined: a call that never returns keeps it,
// while the store and its callers carry on.
struct KeychainStore::Worker {
  explicit Worker(Options o) : options(std::move(o)) {}

  Options options;
  // Guards jobs, stopping and threadStarted. The responsive flag is atomic instead, because
  // callers test it without this lock.
  std::mutex lock;
  std::condition_variable wake;
  std::deque<std::function<void()>> jobs;
  bool stopping = false;
  bool threadStarted = false;
  std::atomic<bool> responsive{true};
  std::once_flag reported;

  // The thread's own reference lets the worker outlive its store. The loop ends only on an empty
  // queue, so jobs posted before the destructor ran are still carried out, such as a last write.
  static void loop(const std::shared_ptr<Worker>& self) {
    std::unique_lock guard(self->lock);
    for (;;) {
      self->wake.wait(guard, [&] { return self->stopping || !self->jobs.empty(); });
      if (self->jobs.empty()) return;
      auto job = std::move(self->jobs.front());
      self->jobs.pop_front();
      // Unlocked while the job runs; otherwise a call that hangs would also block post() and the
      // destructor.
      guard.unlock();
      job();
      guard.lock();
    }
  }

  // The thread starts with the first job. If it cannot be created, nothing is queued and
  // threadStarted stays false, so the next call tries again.
  bool post(const std::shared_ptr<Worker>& self, std::function<void()> job) {
    std::lock_guard guard(lock);
    if (!threadStarted) {
      try {
        std::thread([self] { loop(self); }).detach();
      } catch (const std::system_error&) {
        return false;
      }
      threadStarted = true;
    }
    jobs.push_back(std::move(job));
    wake.notify_one();
    return true;
  }

  // The flag falls before the callback runs, so a store call made from onUnresponsive returns at
  // once instead of waiting out the limit again. Several callers may time out together, and
  // call_once lets one of them report.
  void giveUp() {
    responsive.store(false);
    std::call_once(reported, [this] {
      log::error(Log::app(),
                 "the keyring did not answer within %1 ms; secrets stay in memory for this run",
                 pub(static_cast<qint64>(options.limit.count())));
      if (options.onUnresponsive) options.onUnresponsive();
    });
  }

  // Runs `job` on the worker and waits for it until the limit; none when it did not finish.
  template <typename T>
  std::optional<T> run(const std::shared_ptr<Worker>& self, std::function<T()> job) {
    if (!responsive.load()) return std::nullopt;
    struct Slot {
      std::mutex lock;
      std::condition_variable done;
      std::optional<T> value;
    };
    // Shared with the job, because a caller that times out leaves while the job may still write
    // its answer here.
    auto slot = std::make_shared<Slot>();
    const bool posted = post(self, [slot, job = std::move(job)] {
      // The job runs before the slot is locked: wait_for() needs that lock back to return, so
      // holding it here would keep the caller past the limit.
      T value = job();
      std::lock_guard guard(slot->lock);
      slot->value.emplace(std::move(value));
      slot->done.notify_all();
    });
    if (!posted) return std::nullopt;
    std::unique_lock guard(slot->lock);
    // The limit also covers time in the queue: with 5 s, a call posted behind a job that needs 4 s
    // more has about 1 s left for its own.
    if (!slot->done.wait_for(guard, options.limit, [&] { return slot->value.has_value(); })) {
      guard.unlock();
      giveUp();
      return std::nullopt;
    }
    return std::move(slot->value);
  }
};

KeychainStore::KeychainStore(QString service) : KeychainStore(std::move(service), Options{}) {}

KeychainStore::KeychainStore(QString service, Options options)
    : service_(std::move(service)), worker_(std::make_shared<Worker>(std::move(options))) {}

// Does not wait for the thread, which drops the worker once the queue is done. The guard is
// released before worker_ is destroyed, so the mutex still exists when it is unlocked.
KeychainStore::~KeychainStore() {
  std::lock_guard guard(worker_->lock);
  worker_->stopping = true;
  worker_->wake.notify_all();
}

bool KeychainStore::isResponsive() const { return worker_->responsive.load(); }

std::optional<QString> KeychainStore::string(QStringView key) const {
  const QByteArray service = service_.toUtf8();
  const QByteArray account = key.toUtf8();
  if (auto prefetched = takePrefetch(service, account)) {
    if (!worker_->responsive.load()) return std::nullopt;
    std::unique_lock guard(prefetched->lock);
    if (!prefetched->done.wait_for(guard, worker_->options.limit,
                                   [&] { return prefetched->value.has_value(); })) {
      // Released first, so that the reading thread can still deliver a late answer while the
      // callback runs.
      guard.unlock();
      worker_->giveUp();
      return std::nullopt;
    }
    return std::move(*prefetched->value);
  }
  auto answer = worker_->run<std::optional<QString>>(
      worker_, [service, account] { return lookup(service, account); });
  // No answer in time and no stored item both end as none.
  return answer.value_or(std::nullopt);
}

std::expected<void, SecureStoreError> KeychainStore::set(const std::optional<QString>& value,
                                                         QStringView key) {
  const QByteArray service = service_.toUtf8();
  const QByteArray account = key.toUtf8();
  // A read made ahead would be older than this write.
  (void)takePrefetch(service, account);
  std::optional<QByteArray> data;
  if (value) data = value->toUtf8();
  // The job captures copies because it can outlast this call. A write reported as timed out may
  // therefore still reach the keyring later.
  auto answer = worker_->run<std::expected<void, SecureStoreError>>(
      worker_, [service, account, data] { return store(service, account, data); });
  if (!answer) return std::unexpected(timedOut());
  return *answer;
}

}  // namespace quor
