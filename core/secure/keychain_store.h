#pragma once

// The secure store over the desktop's Secret Service (libsecret). Each key is one item of the
// default collection with the attributes service and account; there is no plaintext fallback, so
// without a running Secret Service writes fail and reads give none.
//
// The Secret Service may never answer (a keyring waiting on an unlock prompt nobody sees, a bus
// that starts no service), so every call runs on the store's own worker thread and the caller
// waits at most `limit`. The first call that outlasts it makes the store unresponsive for the
// rest of the run: it is logged once, `onUnresponsive` runs once (on the caller's thread), and
// from then on reads give none and writes fail at once, so callers keep their values in memory.

#include "core/secure/secure_store.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace quor {

class KeychainStore final : public SecureStore {
 public:
  struct Options {
    std::chrono::milliseconds limit{std::chrono::seconds(5)};
    std::function<void()> onUnresponsive;
  };

  // The domain of the error a write gets once the Secret Service stopped answering.
  static constexpr char kTimedOutDomain[] = "io.quortech.translate.SecureStore.timedOut";

  // Connects to the Secret Service and opens its session on a thread of its own, so that a
  // store's first call, soon after, finds both ready. For the program's start, before the
  // stores; a service that never answers only keeps that thread. With a key, that thread then
  // reads it too: the first read of that key by a store of `service` takes the answer (waiting
  // for it within the store's limit) unless a store wrote the key first.
  static void prepare();
  static void prepare(const QString& service, QStringView key);
  // Waits until a read made ahead and not yet taken has its answer (for tests).
  static void awaitPreparedRead();
  // Whether the read made ahead found a value, without waiting for it or taking it: nothing while
  // it waits for its answer, or once a store took it or wrote its key. A hint for what to ready
  // first, never the value itself.
  static std::optional<bool> preparedReadFound();

  explicit KeychainStore(QString service);
  KeychainStore(QString service, Options options);
  ~KeychainStore() override;
  KeychainStore(const KeychainStore&) = delete;
  KeychainStore& operator=(const KeychainStore&) = delete;

  const QString& service() const { return service_; }
  // False once a call outlasted the limit.
  bool isResponsive() const;

  std::optional<QString> string(QStringView key) const override;
  std::expected<void, SecureStoreError> set(const std::optional<QString>& value,
                                            QStringView key) override;

  struct Worker;

 private:
  QString service_;
  std::shared_ptr<Worker> worker_;
};

}  // namespace quor
