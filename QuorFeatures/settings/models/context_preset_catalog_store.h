#pragma once

// The backend's catalogue of built-in topic presets: cached on disk between launches and
// refreshed with a conditional request whose entity tag is the catalogue's version.

#include "api/api_client.h"
#include "api/api_error.h"
#include "api/endpoints/context_endpoints.h"
#include "core/async/serial_executor.h"
#include "core/async/task.h"
#include "core/context/preset_catalog.h"

#include <QtQml/qqmlregistration.h>
#include <QDateTime>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace quor {

class DeviceIdentityStore;

class ContextPresetCatalogStore : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Built by the application")
  Q_PROPERTY(bool hasCatalog READ hasCatalog NOTIFY hasCatalogChanged)
  Q_PROPERTY(QDateTime fetchedAt READ fetchedAtOrNull NOTIFY fetchedAtChanged)
  Q_PROPERTY(qint64 generation READ generation NOTIFY generationChanged)
  Q_PROPERTY(bool isRefreshing READ isRefreshing NOTIFY isRefreshingChanged)

 public:
  static constexpr double kRefreshIntervalSeconds = 900;
  static constexpr auto kCacheFileName = "context-presets.json";

  // Callable from any thread.
  using Fetch = std::function<QCoro::Task<APIResult<ContextPresetsAnswer>>(std::optional<QString>)>;
  using Reregister = std::function<QCoro::Task<APIResult<void>>()>;

  // <XDG data>/io.quortech.translate/context-presets.json.
  static QString defaultCachePath();

  ContextPresetCatalogStore(Fetch fetch, Reregister reregister, QString cachePath,
                            std::function<bool()> isSignedIn,
                            std::function<QDateTime()> now = &QDateTime::currentDateTimeUtc,
                            QObject* parent = nullptr);
  // Over the backend client; `identity` must outlive the store.
  static std::unique_ptr<ContextPresetCatalogStore> live(APIClient api,
                                                         DeviceIdentityStore& identity,
                                                         QString cachePath,
                                                         std::function<bool()> isSignedIn);
  ~ContextPresetCatalogStore() override;

  const std::optional<PresetCatalog>& catalog() const { return catalog_; }
  const std::optional<QDateTime>& fetchedAt() const { return fetchedAt_; }
  qint64 generation() const { return generation_; }
  bool hasCatalog() const { return catalog_.has_value(); }
  QDateTime fetchedAtOrNull() const { return fetchedAt_.value_or(QDateTime()); }
  bool isRefreshing() const { return refreshing_; }

  // Called after a fetched catalogue has replaced the current one.
  std::function<void(const PresetCatalog&)> onCatalogReplaced;

  // Fetches unconditionally; ignored while a refresh runs.
  Q_INVOKABLE void refresh();
  // Fetches only while signed in and when the catalogue is 900 s old or older.
  Q_INVOKABLE void refreshIfStale();
  // Forgets the catalogue, drops work in flight and removes the cache file.
  Q_INVOKABLE void clear();

  // For owners and tests: resume once the cache load, the running refresh, or every file
  // operation scheduled so far has finished.
  QCoro::Task<void> loadFinished() const;
  QCoro::Task<void> refreshFinished() const;
  QCoro::Task<void> fileWorkFinished();

  // The status text of a failure as the status line prints it; server codes are reduced to a
  // safe form, since they come from outside.
  static QString statusText(const APIError& error);

 signals:
  void catalogChanged();
  void hasCatalogChanged();
  void fetchedAtChanged();
  void generationChanged();
  void isRefreshingChanged();

 private:
  void startRefresh(bool onlyIfStale);
  QCoro::Task<void> performRefresh(bool onlyIfStale, CancellationToken token);
  void setCatalog(std::optional<PresetCatalog> catalog);
  void setFetchedAt(std::optional<QDateTime> at);
  void setRefreshing(bool refreshing);
  void writeCache(const PresetCatalog& catalog, const QDateTime& fetchedAt);
  void logStatus(const QString& status) const;
  qsizetype presetCount() const { return catalog_ ? catalog_->presets.size() : 0; }

  Fetch fetch_;
  Reregister reregister_;
  QString cachePath_;
  std::function<bool()> isSignedIn_;
  std::function<QDateTime()> now_;

  std::optional<PresetCatalog> catalog_;
  std::optional<QDateTime> fetchedAt_;
  qint64 generation_ = 0;
  bool refreshing_ = false;
  TaskHandle loadTask_;
  TaskHandle refreshTask_;
  // Skips the most recently scheduled cache write when cleared before it ran.
  std::shared_ptr<std::atomic<bool>> pendingWriteCancelled_;
  // File operations run here, one after another in the order scheduled.
  std::unique_ptr<SerialExecutor> files_;
};

}  // namespace quor
