/*
 * Keeps the catalogue of context presets in memory, backed by a cache file and renewed from the
 * server. Construction starts reading the cache, and a refresh waits for that before it sends the
 * version it holds; the answer is either a new catalogue or word that the held one is current.
 * File work goes through one serial queue, so writes and removals happen in the order they were
 * asked for. clear raises a generation number, and work begun under an older number drops its
 * result.
 */
#include "context_preset_catalog_store.h"

#include "../data_files.h"

#include "api/device/device_identity_store.h"
#include "core/log/log.h"

#include <QPointer>

#include <utility>

namespace quor {

namespace {

// The server's error code that, together with status 403, makes performRefresh register the device
// again.
constexpr auto kInvalidDevice = "INVALID_DEVICE";

}  // namespace

QString ContextPresetCatalogStore::defaultCachePath() {
  return DataFiles::path(QLatin1String(kCacheFileName));
}

ContextPresetCatalogStore::ContextPresetCatalogStore(Fetch fetch, Reregister reregister,
                                                     QString cachePath,
                                                     std::function<bool()> isSignedIn,
                                                     std::function<QDateTime()> now,
                                                     QObject* parent)
    : QObject(parent),
      fetch_(std::move(fetch)),
      reregister_(std::move(reregister)),
      cachePath_(std::move(cachePath)),
      isSignedIn_(std::move(isSignedIn)),
      now_(std::move(now)),
      files_(std::make_unique<SerialExecutor>(
          QStringLiteral("io.quortech.translate.contextPresets.files"))) {
  // The coroutine may outlive the store, so it holds a guarded pointer and its own copy of the
  // path. The raw queue pointer is used only before the first suspension, just after the store was
  // found alive.
  QPointer<ContextPresetCatalogStore> self(this);
  SerialExecutor* files = files_.get();
  const QString path = cachePath_;
  loadTask_ = TaskHandle::start([self, files, path](CancellationToken token) -> QCoro::Task<void> {
    if (!self) co_return;
    // Taken before the read, so that a clear during it is noticed and the old file's catalogue is
    // not put back.
    const qint64 generation = self->generation_;
    // Named before the co_await (the g++ 12 coroutine rule, core/async/task.h).
    auto readJob = [path] { return DataFiles::read(path, PresetCatalog::maxBytes); };
    auto reading = files->run(std::move(readJob));
    const std::optional<QByteArray> data = co_await std::move(reading);
    if (!self || token.isCancelled() || self->generation_ != generation || !data) co_return;
    // An undecodable cache counts as none: the store stays empty and the next request carries no
    // version.
    std::optional<PresetCatalog> catalog = PresetCatalog::decode(*data);
    if (!catalog) co_return;
    self->setCatalog(std::move(catalog));
    self->setFetchedAt(PresetCatalog::fetchedAt(*data));
  });
}

// The identity store is held by address and must outlive this store and any registration it has
// started. The new token itself is dropped here; only success or failure is passed on.
std::unique_ptr<ContextPresetCatalogStore> ContextPresetCatalogStore::live(
    APIClient api, DeviceIdentityStore& identity, QString cachePath,
    std::function<bool()> isSignedIn) {
  DeviceIdentityStore* device = &identity;
  return std::make_unique<ContextPresetCatalogStore>(
      [api](std::optional<QString> version) { return listContextPresets(api, std::move(version)); },
      [device]() -> QCoro::Task<APIResult<void>> {
        auto registering = device->reregister();
        APIResult<QString> token = co_await std::move(registering);
        if (!token) co_return std::unexpected(token.error());
        co_return APIResult<void>{};
      },
      std::move(cachePath), std::move(isSignedIn));
}

ContextPresetCatalogStore::~ContextPresetCatalogStore() = default;

void ContextPresetCatalogStore::refresh() { startRefresh(false); }

void ContextPresetCatalogStore::refreshIfStale() { startRefresh(true); }

void ContextPresetCatalogStore::startRefresh(bool onlyIfStale) {
  // A call during a running refresh is dropped, not queued. The flag is set before the task
  // starts, so a second call made right away already sees it.
  if (refreshing_) return;
  setRefreshing(true);
  QPointer<ContextPresetCatalogStore> self(this);
  refreshTask_ =
      TaskHandle::start([self, onlyIfStale](CancellationToken token) -> QCoro::Task<void> {
        if (self) {
          auto refreshing = self->performRefresh(onlyIfStale, token);
          co_await std::move(refreshing);
        }
        // performRefresh returns early in many places; resetting the flag here covers them all.
        if (self) self->setRefreshing(false);
      });
}

QCoro::Task<void> ContextPresetCatalogStore::performRefresh(bool onlyIfStale,
                                                            CancellationToken token) {
  // Coroutine of a member: every resumption checks that the store still exists.
  QPointer<ContextPresetCatalogStore> self(this);
  // Without this wait the cached version and fetch time might not be known yet, and a fresh cache
  // would still be fetched again in full.
  auto loading = loadTask_.completion();
  co_await std::move(loading);
  if (!self) co_return;

  if (onlyIfStale) {
    // Only the staleness path asks about sign-in and age; an explicit refresh goes on regardless.
    // With no fetch time known the catalogue counts as stale.
    if (!isSignedIn_()) co_return;
    // A time in the future (a clock set back) counts as fresh.
    if (fetchedAt_ && fetchedAt_->msecsTo(now_()) < kRefreshIntervalSeconds * 1000) co_return;
  }

  // A clear from here on changes the number, and the answer is then discarded below.
  const qint64 generation = generation_;
  // Reads the catalogue when called, so the retry sends the version held at that moment. It uses
  // the store directly and may be called only after self was checked.
  const auto version = [this]() -> std::optional<QString> {
    return catalog_ ? std::optional<QString>(catalog_->version) : std::nullopt;
  };
  // The copy lives in the coroutine's frame, so the callable and its captures stay valid across
  // suspensions even if the store is destroyed meanwhile.
  Fetch fetch = fetch_;
  auto request = fetch(version());
  APIResult<ContextPresetsAnswer> answer = co_await std::move(request);
  if (!self) co_return;

  if (!answer) {
    const auto* server = answer.error().as<APIError::Server>();
    // Only this pair of status and code leads to a new registration, and only once per refresh; a
    // second refusal is handled like any other error.
    if (server && server->status == 403 && server->code == QLatin1String(kInvalidDevice)) {
      Reregister reregister = reregister_;
      auto registering = reregister();
      APIResult<void> again = co_await std::move(registering);
      if (!self) co_return;
      // A failed registration is logged but does not end the refresh: the request is still
      // repeated, and its answer decides the outcome.
      if (!again) {
        log::error(Log::contextPresets(), "device re-registration failed: %1",
                   toString(again.error()));
      }
      auto retry = fetch(version());
      answer = co_await std::move(retry);
      if (!self) co_return;
    }
  }

  // Checked before any state is touched, so an answer that arrives after clear cannot bring back
  // the removed catalogue.
  if (token.isCancelled() || generation_ != generation) co_return;

  // Catalogue and fetch time stay as they were, so a stale catalogue remains usable and the next
  // staleness check tries again. An undecodable answer below is treated the same way.
  if (!answer) {
    logStatus(statusText(answer.error()));
    co_return;
  }
  if (const auto* body = std::get_if<ContextPresetsAnswer::Catalog>(&answer->value)) {
    std::optional<PresetCatalog> fresh = PresetCatalog::decode(body->data);
    if (!fresh) {
      logStatus(QStringLiteral("DECODING"));
      co_return;
    }
    // Read once, so that memory and the cache file carry the same time.
    const QDateTime at = now_();
    setCatalog(fresh);
    if (!self) co_return;
    setFetchedAt(at);
    writeCache(*fresh, at);
    // Called only for a catalogue received from the server, even one equal to the last, and not
    // for the cache or an unchanged answer. The callback may destroy the store, hence the check
    // before logging.
    if (onCatalogReplaced) onCatalogReplaced(*fresh);
    if (!self) co_return;
    logStatus(QStringLiteral("200"));
    co_return;
  }
  // The held catalogue is still current, so only its fetch time moves on. The file is rewritten
  // because that time is stored in it, and without this a restart would see the old age.
  const QDateTime at = now_();
  setFetchedAt(at);
  if (catalog_) writeCache(*catalog_, at);
  logStatus(QStringLiteral("304"));
}

void ContextPresetCatalogStore::clear() {
  // Raised first, so that whatever the signals and cancellations below set off already sees the
  // new number.
  ++generation_;
  emit generationChanged();
  loadTask_.cancel();
  refreshTask_.cancel();
  // Stops a write still waiting in the queue. One that is already running finishes, and the
  // removal queued below then deletes its file.
  if (pendingWriteCancelled_) pendingWriteCancelled_->store(true);
  setCatalog(std::nullopt);
  setFetchedAt(std::nullopt);
  const QString path = cachePath_;
  files_->submit([path] { (void)DataFiles::remove(path); });
}

void ContextPresetCatalogStore::writeCache(const PresetCatalog& catalog,
                                           const QDateTime& fetchedAt) {
  const QByteArray data = catalog.cacheData(fetchedAt);
  if (data.isEmpty()) return;
  // The cache carries more than the answer it came from; one its reader would refuse is no
  // cache, and the previous file stays.
  if (data.size() > PresetCatalog::maxBytes) {
    log::error(Log::contextPresets(), "preset cache could not be written: %1",
               QStringLiteral("larger than the catalogue limit"));
    return;
  }
  // The flag is shared by the store and the job. Only the newest is kept; an older write still in
  // the queue would run, but ahead of any later removal.
  auto cancelled = std::make_shared<std::atomic<bool>>(false);
  pendingWriteCancelled_ = cancelled;
  const QString path = cachePath_;
  // The job captures copies and not the store, so it does not depend on the store's life. A failed
  // write is only logged, and the catalogue in memory stays in use.
  files_->submit([path, data, cancelled] {
    if (cancelled->load()) return;
    if (auto written = DataFiles::write(path, data); !written) {
      log::error(Log::contextPresets(), "preset cache could not be written: %1", written.error());
    }
  });
}

QCoro::Task<void> ContextPresetCatalogStore::loadFinished() const { return loadTask_.completion(); }

QCoro::Task<void> ContextPresetCatalogStore::refreshFinished() const {
  return refreshTask_.completion();
}

QCoro::Task<void> ContextPresetCatalogStore::fileWorkFinished() {
  // After the application's end nothing could resume the caller, and the queue runs work inline.
  if (files_->stopped()) co_return;
  // An empty job acts as a barrier: once it has run, the writes and removals queued before it are
  // done.
  auto nothing = [] {};
  auto barrier = files_->run(std::move(nothing));
  co_await std::move(barrier);
}

// Reduces an error to one short word for the log; a transport error with code 7 gives
// "TRANSPORT_7". Kinds not tested for here fall through to "UNAUTHORIZED".
QString ContextPresetCatalogStore::statusText(const APIError& error) {
  if (const auto* s = error.as<APIError::Server>()) return APIError::loggableCode(s->code);
  if (const auto* d = error.as<APIError::AccountDeletion>()) return APIError::loggableCode(d->code);
  if (const auto* t = error.as<APIError::Transport>()) {
    return QStringLiteral("TRANSPORT_") + QString::number(t->code);
  }
  if (error.as<APIError::Decoding>()) return QStringLiteral("DECODING");
  return QStringLiteral("UNAUTHORIZED");
}

void ContextPresetCatalogStore::logStatus(const QString& status) const {
  log::notice(Log::contextPresets(), "context_presets status=%1 count=%2", pub(status),
              pub(presetCount()));
}

void ContextPresetCatalogStore::setCatalog(std::optional<PresetCatalog> catalog) {
  // An equal catalogue emits nothing, so a server answer with the same content does not disturb
  // listeners. The new value is stored before the signals, so slots read the current state.
  if (catalog == catalog_) return;
  const bool had = catalog_.has_value();
  catalog_ = std::move(catalog);
  emit catalogChanged();
  // Emitted only when a catalogue appears or disappears, not when one replaces another.
  if (had != catalog_.has_value()) emit hasCatalogChanged();
}

void ContextPresetCatalogStore::setFetchedAt(std::optional<QDateTime> at) {
  if (at == fetchedAt_) return;
  fetchedAt_ = std::move(at);
  emit fetchedAtChanged();
}

void ContextPresetCatalogStore::setRefreshing(bool refreshing) {
  if (refreshing == refreshing_) return;
  refreshing_ = refreshing;
  emit isRefreshingChanged();
}

}  // namespace quor
