/*
 * Takes picked images through preparation, the tray and upload, and turns an upload failure into a
 * note, a retry or a callback to the owner. An add prepares its images one by one and appends the
 * results; each append starts an upload that first waits for the one started before it. These
 * coroutines hold the tray through a QPointer and check it again after a wait, since it may be
 * gone or the account may have changed. Upload tasks are kept by photo id, so whatever drops a
 * photo must also cancel its task.
 */
#include "QuorFeatures/assistant/photos/assistant_attachments.h"

#include "QuorFeatures/settings/models/settings_store.h"
#include "api/endpoints/ai_image.h"

#include <QSet>
#include <QUuid>

#include <algorithm>
#include <chrono>
#include <utility>

namespace quor {

namespace {

// The case name that the log line of a failed upload carries.
QString caseName(AssistantImageFailure failure) {
  switch (failure) {
    case AssistantImageFailure::network:
      return QStringLiteral("network");
    case AssistantImageFailure::rateLimited:
      return QStringLiteral("rateLimited");
    case AssistantImageFailure::storageUnavailable:
      return QStringLiteral("storageUnavailable");
    case AssistantImageFailure::invalid:
      return QStringLiteral("invalid");
    case AssistantImageFailure::cannotSend:
      return QStringLiteral("cannotSend");
    case AssistantImageFailure::tooMany:
      return QStringLiteral("tooMany");
  }
  return QStringLiteral("network");
}

}  // namespace

QCoro::Task<APIResult<AssistantAttachment::Uploaded>> uploadImage(APIClient api, QByteArray jpeg) {
  auto requesting = requestAIImageSlot(api, jpeg.size());
  auto slot = co_await std::move(requesting);
  if (!slot) co_return std::unexpected(slot.error());
  auto uploading = uploadAIImage(api, jpeg, *slot);
  auto uploaded = co_await std::move(uploading);
  if (!uploaded) co_return std::unexpected(uploaded.error());
  // QDateTime holds whole milliseconds, so seconds × 1000 needs no rounding here.
  AssistantAttachment::Uploaded result{slot->imageId, slot->expiresAt.toMSecsSinceEpoch()};
  co_return result;
}

AssistantAttachments::AssistantAttachments(APIClient api, const SettingsStore& settings,
                                           Prepare prepare, Log log, Clock& clock, QObject* parent)
    : QObject(parent),
      api_(std::move(api)),
      settings_(settings),
      prepare_(std::move(prepare)),
      log_(std::move(log)),
      clock_(clock) {}

AssistantAttachments::~AssistantAttachments() {
  for (auto& [id, task] : uploadTasks_) task->cancel();
  // Cancelled separately because it can be missing from the map: an upload that has ended or been
  // cancelled loses its entry but stays the latest one.
  if (pendingUpload_) pendingUpload_->cancel();
}

int AssistantAttachments::remainingSlots() const {
  return std::max(0, maxPerMessage - int(items_.size()));
}

// True for an empty tray as well, so a caller that needs a photo must also look at items.
bool AssistantAttachments::allUploaded() const {
  return std::all_of(items_.begin(), items_.end(), [](const AssistantAttachment& photo) {
    return photo.as<AssistantAttachment::Uploaded>() != nullptr;
  });
}

void AssistantAttachments::setOnAccountFailure(AccountFailure callback) {
  onAccountFailure_ = std::move(callback);
  emit onAccountFailureChanged();
}

// A plain function, not a coroutine: consent, the outage flag and the free slots are checked
// before it returns. With one photo in the tray and three picked, one slot is left, so the first
// image is taken and the max hint shown. Without consent or during an outage the task gets an
// empty list.
QCoro::Task<void> AssistantAttachments::add(QList<QByteArray> images) {
  setSlowestPrepareMilliseconds(std::nullopt);
  QList<QByteArray> taken;
  if (!settings_.settings().aiImageConsent()) {
    log_(QString::fromLatin1(kBlockedNoConsent));
  } else if (!photosUnavailable_) {
    setNote(std::nullopt);
    const auto count = std::min<qsizetype>(remainingSlots(), images.size());
    taken = images.first(count);
    if (count < images.size()) setShowsMaxHint(true);
  }
  return prepareAll(QPointer(this), std::move(taken), prepare_, &clock_, accountGeneration_);
}

// Static and given its own copies, so it can outlive the tray it works for. The generation is the
// account's number at the time of the add.
QCoro::Task<void> AssistantAttachments::prepareAll(QPointer<AssistantAttachments> self,
                                                   QList<QByteArray> images, Prepare prepare,
                                                   Clock* clock, int generation) {
  for (const QByteArray& image : images) {
    const Instant started = clock->now();
    auto preparing = prepare(image);
    auto prepared = co_await std::move(preparing);
    // Must come before self is used again. If an account change moved the generation from 0 to 1
    // during a preparation, that image and the rest of the list are dropped instead of landing in
    // the next account's tray.
    if (!self || self->accountGeneration_ != generation) co_return;
    self->recordPrepareTime(clock->now() - started);
    if (!prepared) {
      self->setNote(AssistantImageFailure::invalid);
      continue;
    }
    // Another add or a restore may have filled the tray while this one prepared.
    if (self->remainingSlots() == 0) {
      self->setShowsMaxHint(true);
      continue;
    }
    self->append(AssistantAttachment{QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(),
                                     std::move(prepared->jpeg), AssistantAttachment::Uploading{}});
  }
}

// The longest time so far wins, and a negative one counts as 0. 1,499,999 ns gives 1,999,999 /
// 1,000,000 = 1 ms, while 1,500,000 ns gives 2 ms.
void AssistantAttachments::recordPrepareTime(Duration elapsed) {
  // Nanoseconds to milliseconds, halves away from zero.
  const auto nanos = elapsed.count();
  const std::int64_t half = 500'000;
  const std::int64_t millis = nanos >= 0 ? (nanos + half) / 1'000'000 : (nanos - half) / 1'000'000;
  setSlowestPrepareMilliseconds(std::max(slowestPrepareMilliseconds_.value_or(0), millis));
}

void AssistantAttachments::append(AssistantAttachment photo) {
  items_.append(photo);
  emit itemsChanged();
  startUpload(photo);
}

// Chains the new upload behind the latest one, whichever photo that belongs to, and makes it the
// latest. With A running and B queued, C waits for B, which waits for A. An earlier upload of the
// same photo is cancelled first.
void AssistantAttachments::startUpload(const AssistantAttachment& photo) {
  cancelUpload(photo.id);
  auto previous = pendingUpload_;
  auto task = std::make_shared<TaskHandle>(TaskHandle::start(
      [self = QPointer(this), previous, id = photo.id, jpeg = photo.jpeg](CancellationToken token) {
        return runUpload(self, previous, id, jpeg, std::move(token));
      }));
  uploadTasks_[photo.id] = task;
  pendingUpload_ = std::move(task);
}

QCoro::Task<void> AssistantAttachments::runUpload(QPointer<AssistantAttachments> self,
                                                  std::shared_ptr<TaskHandle> previous, QString id,
                                                  QByteArray jpeg, CancellationToken token) {
  if (previous) {
    // One upload at a time, in the order they were started; how the previous one ended does
    // not matter.
    auto waiting = previous->completion();
    co_await std::move(waiting);
    previous.reset();
  }
  // A photo removed while queued ends here without a request. The check is repeated after the
  // upload, so a late result does not touch a tray that is gone or a photo that was dropped.
  if (!self || token.isCancelled()) co_return;
  auto uploading = quor::uploadImage(self->api_, jpeg);
  auto result = co_await std::move(uploading);
  if (!self || token.isCancelled()) co_return;
  if (result) {
    self->uploadSucceeded(id, *result);
  } else {
    self->uploadFailed(id, result.error());
  }
}

QCoro::Task<APIResult<AssistantAttachment::Uploaded>> AssistantAttachments::uploadImage(
    QByteArray jpeg) const {
  return quor::uploadImage(api_, std::move(jpeg));
}

void AssistantAttachments::cancelUpload(const QString& id) {
  const auto found = uploadTasks_.find(id);
  if (found == uploadTasks_.end()) return;
  found->second->cancel();
  uploadTasks_.erase(found);
}

void AssistantAttachments::discard(const QString& id) {
  cancelUpload(id);
  QList<AssistantAttachment> kept = items_;
  kept.removeIf([&](const AssistantAttachment& photo) { return photo.id == id; });
  setItems(std::move(kept));
}

// The pointer goes into items_ and holds only until that list is next changed or replaced.
AssistantAttachment* AssistantAttachments::find(const QString& id) {
  const auto found = std::find_if(items_.begin(), items_.end(),
                                  [&](const AssistantAttachment& photo) { return photo.id == id; });
  return found == items_.end() ? nullptr : &*found;
}

void AssistantAttachments::setState(AssistantAttachment& photo, AssistantAttachment::State state) {
  photo.state = std::move(state);
  emit itemsChanged();
}

void AssistantAttachments::uploadSucceeded(const QString& id,
                                           const AssistantAttachment::Uploaded& uploaded) {
  AssistantAttachment* photo = find(id);
  if (!photo) return;
  setState(*photo, uploaded);
  uploadTasks_.erase(id);
  log_(QString::fromLatin1(kUploadOk));
}

void AssistantAttachments::uploadFailed(const QString& id, const APIError& error) {
  AssistantAttachment* photo = find(id);
  if (!photo) return;
  // The entry goes before discard runs, because discard would otherwise cancel the task that is
  // executing this very code.
  uploadTasks_.erase(id);
  const auto reason = uploadFailure(error);
  if (!reason) {
    log_(QString::fromLatin1(kUploadFailedAuth));
    discard(id);
    // A copy: the owner may replace the callback while it runs.
    const AccountFailure callback = onAccountFailure_;
    callback(error);
    return;
  }
  log_(QString::fromLatin1(kUploadFailedPrefix) + caseName(*reason));
  // After discard the photo pointer must not be used. The default branch keeps the photo as Failed
  // so that retry can pick it up. The outage flag makes later adds take no image until screenLeft
  // or accountChanged clears it.
  switch (*reason) {
    case AssistantImageFailure::storageUnavailable:
      discard(id);
      setPhotosUnavailable(true);
      break;
    case AssistantImageFailure::invalid:
      discard(id);
      break;
    default:
      setState(*photo, AssistantAttachment::Failed{*reason});
      break;
  }
  setNote(*reason);
}

void AssistantAttachments::remove(const QString& id) {
  const AssistantAttachment* photo = find(id);
  const bool wasFailed = photo && photo->as<AssistantAttachment::Failed>();
  discard(id);
  setShowsMaxHint(false);
  const bool failedLeft = std::any_of(items_.begin(), items_.end(), [](const auto& other) {
    return other.template as<AssistantAttachment::Failed>() != nullptr;
  });
  // The note stays while another failed photo remains. It also stays when the removed photo had
  // not failed, since it may then be about an image that could not be prepared.
  if (wasFailed && !failedLeft) setNote(std::nullopt);
}

void AssistantAttachments::retry(const QString& id) {
  AssistantAttachment* photo = find(id);
  if (!photo || !photo->as<AssistantAttachment::Failed>()) return;
  setState(*photo, AssistantAttachment::Uploading{});
  setNote(std::nullopt);
  startUpload(*photo);
}

// Photos in the tray and their uploads go on. Clearing the outage flag lets the next add try
// again, which clearNotes does not do.
void AssistantAttachments::screenLeft() {
  setPhotosUnavailable(false);
  setNote(std::nullopt);
  setShowsMaxHint(false);
}

void AssistantAttachments::clearNotes() {
  setNote(std::nullopt);
  setShowsMaxHint(false);
}

QList<AssistantAttachment> AssistantAttachments::takeAll() {
  QList<AssistantAttachment> taken = items_;
  setItems({});
  for (const AssistantAttachment& photo : taken) cancelUpload(photo.id);
  return taken;
}

// Photos already in the tray are skipped by id, and the returned ones go first. With A and B
// restored and C in the tray the merged list is A, B, C: C is cut off, its upload cancelled and
// the max hint shown.
void AssistantAttachments::restore(const QList<AssistantAttachment>& photos) {
  QSet<QString> present;
  for (const AssistantAttachment& photo : items_) present.insert(photo.id);
  QList<AssistantAttachment> merged;
  for (const AssistantAttachment& photo : photos) {
    if (!present.contains(photo.id)) merged.append(photo);
  }
  merged.append(items_);
  for (qsizetype i = maxPerMessage; i < merged.size(); ++i) cancelUpload(merged[i].id);
  const bool overflow = merged.size() > maxPerMessage;
  setItems(merged.first(std::min<qsizetype>(maxPerMessage, merged.size())));
  if (overflow) setShowsMaxHint(true);
}

// The raised generation makes preparations under way drop their results. Clearing pendingUpload_
// lets the next account's first upload start without waiting for a cancelled one.
void AssistantAttachments::accountChanged() {
  ++accountGeneration_;
  for (auto& [id, task] : uploadTasks_) task->cancel();
  uploadTasks_.clear();
  pendingUpload_.reset();
  setItems({});
  setPhotosUnavailable(false);
  setNote(std::nullopt);
  setShowsMaxHint(false);
  setSlowestPrepareMilliseconds(std::nullopt);
}

// Like the setters below, it emits only on a real change and after the member holds the new value,
// so a handler reads the new state.
void AssistantAttachments::setItems(QList<AssistantAttachment> items) {
  if (items == items_) return;
  items_ = std::move(items);
  emit itemsChanged();
}

void AssistantAttachments::setPhotosUnavailable(bool value) {
  if (value == photosUnavailable_) return;
  photosUnavailable_ = value;
  emit photosUnavailableChanged();
}

void AssistantAttachments::setNote(std::optional<AssistantImageFailure> value) {
  if (value == note_) return;
  note_ = value;
  emit noteChanged();
}

void AssistantAttachments::setShowsMaxHint(bool value) {
  if (value == showsMaxHint_) return;
  showsMaxHint_ = value;
  emit showsMaxHintChanged();
}

void AssistantAttachments::setSlowestPrepareMilliseconds(std::optional<std::int64_t> value) {
  if (value == slowestPrepareMilliseconds_) return;
  slowestPrepareMilliseconds_ = value;
  emit slowestPrepareMillisecondsChanged();
}

}  // namespace quor
