#pragma once

// The composer's photo tray: at most two photos for the next question. Each picked image is
// prepared into a JPEG, then uploaded into a storage slot the backend hands out; uploads run one
// after another in the order they were started. Main thread only.
//
//   AssistantAttachments tray(api, settings, AssistantImagePreparer::prepare, log);
//   tray.setOnAccountFailure([](const APIError& error) { ... });
//   co_await tray.add({picked});
//   if (tray.allUploaded()) send(tray.takeAll());

#include "QuorFeatures/assistant/photos/assistant_image_preparer.h"
#include "QuorFeatures/assistant/rules/assistant_failures.h"
#include "api/api_client.h"
#include "api/api_error.h"
#include "core/async/clock.h"
#include "core/async/task.h"

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <variant>

namespace quor {

class SettingsStore;

struct AssistantAttachment {
  struct Uploaded {
    QString remoteId;            // the slot's image id
    std::int64_t expiresAt = 0;  // the slot's expiry, milliseconds since 1970
    bool operator==(const Uploaded&) const = default;
  };
  // Left in the tray; retry starts it again.
  struct Failed {
    AssistantImageFailure reason = AssistantImageFailure::network;
    bool operator==(const Failed&) const = default;
  };
  // Queued or running.
  struct Uploading {
    bool operator==(const Uploading&) const = default;
  };
  using State = std::variant<Uploaded, Failed, Uploading>;

  QString id;  // upper-case UUID text
  QByteArray jpeg;
  State state = Uploading{};

  template <typename Case>
  const Case* as() const {
    return std::get_if<Case>(&state);
  }

  bool operator==(const AssistantAttachment&) const = default;
};

// Slot, then upload into it. The error is the one of the call that failed; no retry.
QCoro::Task<APIResult<AssistantAttachment::Uploaded>> uploadImage(APIClient api, QByteArray jpeg);

class AssistantAttachments : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool photosUnavailable READ photosUnavailable NOTIFY photosUnavailableChanged)
  Q_PROPERTY(bool showsMaxHint READ showsMaxHint NOTIFY showsMaxHintChanged)
  Q_PROPERTY(int remainingSlots READ remainingSlots NOTIFY itemsChanged)
  Q_PROPERTY(bool allUploaded READ allUploaded NOTIFY itemsChanged)

 public:
  // Image bytes to JPEG bytes; may run on any thread, resumes the caller on its own.
  using Prepare = std::function<QCoro::Task<AssistantImagePreparer::Result>(QByteArray)>;
  using Log = std::function<void(const QString&)>;
  using AccountFailure = std::function<void(const APIError&)>;

  static constexpr int maxPerMessage = 2;

  static constexpr auto kBlockedNoConsent = "assistant.image_blocked_no_consent";
  static constexpr auto kUploadOk = "assistant.image_upload_ok";
  static constexpr auto kUploadFailedPrefix = "assistant.image_upload_failed ";
  static constexpr auto kUploadFailedAuth = "assistant.image_upload_failed auth";

  // `clock` times the preparations.
  AssistantAttachments(APIClient api, const SettingsStore& settings, Prepare prepare, Log log,
                       Clock& clock = ContinuousClock::shared(), QObject* parent = nullptr);
  ~AssistantAttachments() override;

  const QList<AssistantAttachment>& items() const { return items_; }
  bool photosUnavailable() const { return photosUnavailable_; }
  std::optional<AssistantImageFailure> note() const { return note_; }
  bool showsMaxHint() const { return showsMaxHint_; }
  // The longest single preparation of the latest add.
  std::optional<std::int64_t> slowestPrepareMilliseconds() const {
    return slowestPrepareMilliseconds_;
  }
  int remainingSlots() const;
  bool allUploaded() const;

  // Called when an upload fails because the account is no longer accepted.
  void setOnAccountFailure(AccountFailure callback);

  // Prepares and adds as many of the images as fit, in order, and starts their uploads.
  QCoro::Task<void> add(QList<QByteArray> images);
  void remove(const QString& id);
  // Uploads a failed photo again; any other photo is left alone.
  void retry(const QString& id);
  void showMaxHint() { setShowsMaxHint(true); }
  void screenLeft();
  void clearNotes();
  // Empties the tray for a send.
  QList<AssistantAttachment> takeAll();
  // Puts the photos of a failed send back in front of the tray's own ones.
  void restore(const QList<AssistantAttachment>& photos);
  void accountChanged();
  // The same reset, under the name the account handling uses.
  void reset() { accountChanged(); }

  // Uploads with this tray's backend client without touching the tray.
  QCoro::Task<APIResult<AssistantAttachment::Uploaded>> uploadImage(QByteArray jpeg) const;

 signals:
  void itemsChanged();
  void photosUnavailableChanged();
  void noteChanged();
  void showsMaxHintChanged();
  void slowestPrepareMillisecondsChanged();
  void onAccountFailureChanged();

 private:
  static QCoro::Task<void> prepareAll(QPointer<AssistantAttachments> self, QList<QByteArray> images,
                                      Prepare prepare, Clock* clock, int generation);
  static QCoro::Task<void> runUpload(QPointer<AssistantAttachments> self,
                                     std::shared_ptr<TaskHandle> previous, QString id,
                                     QByteArray jpeg, CancellationToken token);

  void recordPrepareTime(Duration elapsed);
  void append(AssistantAttachment photo);
  void startUpload(const AssistantAttachment& photo);
  void cancelUpload(const QString& id);
  void discard(const QString& id);
  void uploadSucceeded(const QString& id, const AssistantAttachment::Uploaded& uploaded);
  void uploadFailed(const QString& id, const APIError& error);
  AssistantAttachment* find(const QString& id);
  void setState(AssistantAttachment& photo, AssistantAttachment::State state);

  void setItems(QList<AssistantAttachment> items);
  void setPhotosUnavailable(bool value);
  void setNote(std::optional<AssistantImageFailure> value);
  void setShowsMaxHint(bool value);
  void setSlowestPrepareMilliseconds(std::optional<std::int64_t> value);

  QList<AssistantAttachment> items_;
  bool photosUnavailable_ = false;
  std::optional<AssistantImageFailure> note_;
  bool showsMaxHint_ = false;
  std::optional<std::int64_t> slowestPrepareMilliseconds_;
  int accountGeneration_ = 0;
  AccountFailure onAccountFailure_ = [](const APIError&) {};
  APIClient api_;
  const SettingsStore& settings_;
  Prepare prepare_;
  Log log_;
  Clock& clock_;
  // Shared: a task is both its photo's entry and, while it is the latest, the one the next
  // upload waits for.
  std::map<QString, std::shared_ptr<TaskHandle>> uploadTasks_;
  std::shared_ptr<TaskHandle> pendingUpload_;
};

}  // namespace quor
