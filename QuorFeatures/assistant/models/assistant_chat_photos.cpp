// The photos of a request: which go along and with which server ids, the uploads of those whose
// id is missing or about to expire (from the tray or from the store), and keeping the question's
// JPEGs in the store once the backend accepted it. Every wait is followed by the account check:
// the same account generation and the same signed-in user as when the send began.

#include "QuorFeatures/assistant/models/assistant_chat_model.h"

namespace quor {

namespace {

const QString kReuploadLine = QStringLiteral("assistant.image_reupload");
const QString kStoreFailedLine = QStringLiteral("assistant_store_failed");

}  // namespace

QList<AssistantImageCandidate> AssistantChatModel::SendGallery::allImages() const {
  QList<AssistantImageCandidate> all = current;
  for (const auto& entry : history) all.append(entry.images);
  return all;
}

// Neither loop stops at the first match, because one photo can stand both in the question and in
// an earlier message. All its entries take the same values, so the next plan can't see a fresh id
// in one place and an old one in another. Passing nullopt clears the id and its expiry.
void AssistantChatModel::SendGallery::update(const QString& localId,
                                             const std::optional<QString>& remoteId,
                                             std::optional<std::int64_t> remoteExpiresAt,
                                             bool hasLocalFile) {
  auto apply = [&](QList<AssistantImageCandidate>& candidates) {
    for (auto& candidate : candidates) {
      if (candidate.localId != localId) continue;
      candidate.remoteId = remoteId;
      candidate.remoteExpiresAt = remoteExpiresAt;
      candidate.hasLocalFile = hasLocalFile;
    }
  };
  apply(current);
  for (auto& entry : history) apply(entry.images);
}

bool AssistantChatModel::SendGallery::hasCurrent(const QString& localId) const {
  return std::any_of(current.begin(), current.end(),
                     [&](const AssistantImageCandidate& c) { return c.localId == localId; });
}

// Works on a copy and returns none when nothing matched, so a caller can replace its conversation,
// and notify, only for a real change.
std::optional<StoredConversation> AssistantChatModel::applyUpload(
    const StoredConversation& conversation, const QString& conversationId, const QString& localId,
    const QString& remoteId, std::int64_t expiresAt) {
  if (conversation.id != conversationId) return std::nullopt;
  StoredConversation updated = conversation;
  bool changed = false;
  for (auto& message : updated.messages) {
    for (auto& image : message.images) {
      if (image.localId != localId) continue;
      image.remoteId = remoteId;
      image.remoteExpiresAt = expiresAt;
      changed = true;
    }
  }
  if (!changed) return std::nullopt;
  return updated;
}

// Builds the gallery from the question's photos and the kept earlier questions, then plans,
// uploads what the plan asks for, and plans again while earlier photos drop out. The list behind
// currentImages is shared with the caller: reuploadImage writes new server ids into it, and they
// stay there even when a later photo ends the planning.
QCoro::Task<AssistantChatModel::ImagesOutcome> AssistantChatModel::planImages(
    PreparedAssistantTurn turn, std::shared_ptr<QList<StoredImageRef>> currentImages,
    QList<AssistantAttachment> items, QString conversationId, QString uid,
    std::int64_t generation) {
  // The model may be destroyed during any wait, so self is tested before a member is touched
  // again. The local copy of the store pointer keeps the store alive independently of the model.
  QPointer self(this);
  const std::shared_ptr<ConversationStore> store = store_;
  const ImagesOutcome changed{ImagesOutcome::AccountChanged{}};

  SendGallery gallery;
  // The question's own photos count as having a local file without asking the store; those of
  // earlier questions are probed one by one below.
  for (const StoredImageRef& image : *currentImages) {
    gallery.current.append({image.localId, image.remoteId, image.remoteExpiresAt, true});
  }
  for (const QString& messageId : turn.keptUserMessageIds) {
    // Looked up anew for each id, since current_ can be replaced during the probes below. A
    // message that is no longer there is skipped.
    const auto at = messageIndex(current_.messages, messageId);
    if (!at) continue;
    // A copy, not a reference: current_ may change while hasImage is awaited, and the loop below
    // would then walk a list that is gone.
    const QList<StoredImageRef> images = current_.messages[*at].images;
    if (images.isEmpty()) continue;
    AssistantImageHistoryEntry entry{messageId, {}};
    for (const StoredImageRef& image : images) {
      auto probing = store->hasImage(conversationId, image.localId);
      const bool kept = co_await std::move(probing);
      if (!self || !accountStillIs(uid, generation)) co_return changed;
      entry.images.append({image.localId, image.remoteId, image.remoteExpiresAt, kept});
    }
    gallery.history.append(std::move(entry));
  }

  // Ids that are about to expire go in as well; a successful upload overwrites them further down.
  QHash<QString, QString> remoteIds;
  for (const auto& candidate : gallery.allImages()) {
    if (candidate.remoteId) remoteIds.insert(candidate.localId, *candidate.remoteId);
  }

  // A photo is uploaded at most once per call; a failed photo of an earlier question drops out
  // and the plan is made again, so an older photo may take its place.
  QSet<QString> attempted;
  // The loop ends because a new pass needs a failure of a photo not yet attempted, and attempted
  // only grows. Example: earlier photos B and C, and the plan wants B uploaded. B's file is gone,
  // so B loses its id and file mark and a second plan is made, in which C may be chosen. If C
  // uploads, replan stays false and that plan is returned.
  while (true) {
    // The time is read again on each pass, so expiry is judged after the uploads of the pass
    // before, which may have taken a while.
    AssistantImagePlan plan =
        AssistantImageSelection::plan(gallery.current, gallery.history, nowMs());
    bool replan = false;
    for (const QString& localId : plan.needsUpload) {
      if (attempted.contains(localId)) continue;
      attempted.insert(localId);
      auto uploading =
          reuploadImage(localId, items, conversationId, currentImages, uid, generation);
      ImageUploadOutcome outcome = co_await std::move(uploading);
      // The account needs no check here: reuploadImage makes it after its own waits and reports
      // AccountChanged, which reaches the last return of this loop.
      if (!self) co_return changed;
      if (const auto* up = std::get_if<ImageUploadOutcome::Uploaded>(&outcome.value)) {
        remoteIds.insert(localId, up->remoteId);
        gallery.update(localId, up->remoteId, up->expiresAt, true);
        continue;
      }
      if (std::holds_alternative<ImageUploadOutcome::Failed>(outcome.value) ||
          std::holds_alternative<ImageUploadOutcome::FileGone>(outcome.value)) {
        gallery.update(localId, std::nullopt, std::nullopt, false);
        // A question is not sent without one of its own photos, while a photo of an earlier
        // question is merely left out.
        if (gallery.hasCurrent(localId)) co_return ImagesOutcome{ImagesOutcome::CannotSend{}};
        replan = true;
        continue;
      }
      if (const auto* failed = std::get_if<ImageUploadOutcome::AccountFailed>(&outcome.value)) {
        ImagesOutcome result{ImagesOutcome::AccountFailed{failed->error}};
        co_return result;
      }
      co_return changed;
    }
    if (!replan) {
      ImagesOutcome result{
          ImagesOutcome::Ready{std::move(plan), std::move(remoteIds), std::move(gallery)}};
      co_return result;
    }
  }
}

// Takes the JPEG from the tray items if the photo is there, otherwise from the store, and uploads
// it. The new id is recorded in the shared list and in the open and streaming conversations before
// the result is returned.
QCoro::Task<AssistantChatModel::ImageUploadOutcome> AssistantChatModel::reuploadImage(
    QString localId, QList<AssistantAttachment> items, QString conversationId,
    std::shared_ptr<QList<StoredImageRef>> currentImages, QString uid, std::int64_t generation) {
  QPointer self(this);
  const std::shared_ptr<ConversationStore> store = store_;
  const ImageUploadOutcome changed{ImageUploadOutcome::AccountChanged{}};

  QByteArray jpeg;
  const auto item = std::find_if(items.cbegin(), items.cend(),
                                 [&](const AssistantAttachment& a) { return a.id == localId; });
  if (item != items.cend()) {
    if (!accountStillIs(uid, generation)) co_return changed;
    jpeg = item->jpeg;
  } else {
    auto loading = store->loadImage(conversationId, localId);
    std::optional<QByteArray> kept = co_await std::move(loading);
    if (!self || !accountStillIs(uid, generation)) co_return changed;
    if (!kept) co_return ImageUploadOutcome{ImageUploadOutcome::FileGone{}};
    jpeg = std::move(*kept);
  }

  auto uploading = attachments_->uploadImage(std::move(jpeg));
  auto uploaded = co_await std::move(uploading);
  if (!self || !accountStillIs(uid, generation)) co_return changed;
  if (!uploaded) {
    // An error that uploadFailure can name as a photo failure concerns this photo alone. Any other
    // error is passed on as an account failure, which makes planImages give up at once.
    if (const auto reason = uploadFailure(uploaded.error())) {
      co_return ImageUploadOutcome{ImageUploadOutcome::Failed{*reason}};
    }
    ImageUploadOutcome result{ImageUploadOutcome::AccountFailed{uploaded.error()}};
    co_return result;
  }
  const QString remoteId = uploaded->remoteId;
  const std::int64_t expiresAt = uploaded->expiresAt;
  for (StoredImageRef& image : *currentImages) {
    if (image.localId != localId) continue;
    image.remoteId = remoteId;
    image.remoteExpiresAt = expiresAt;
    break;
  }
  // If another chat was opened during the upload, the ids differ and current_ is left alone. The
  // streaming conversation is a separate copy and is updated on its own, so the turn keeps the new
  // id either way.
  if (auto updated = applyUpload(current_, conversationId, localId, remoteId, expiresAt)) {
    setCurrent(std::move(*updated));
  }
  if (streamingConversation_) {
    if (auto updated =
            applyUpload(*streamingConversation_, conversationId, localId, remoteId, expiresAt)) {
      streamingConversation_ = std::move(*updated);
    }
  }
  log(kReuploadLine);
  ImageUploadOutcome result{ImageUploadOutcome::Uploaded{remoteId, expiresAt}};
  co_return result;
}

QCoro::Task<void> AssistantChatModel::keepImages(QList<AssistantAttachment> items,
                                                 QString conversationId, QString uid,
                                                 std::int64_t generation) {
  QPointer self(this);
  const std::shared_ptr<ConversationStore> store = store_;
  for (const AssistantAttachment& item : items) {
    // The user deleted the chat after its answer ended and before the backend took the question.
    if (deletedConversationIDs_.contains(conversationId)) break;
    auto saving = store->saveImage(item.jpeg, conversationId, item.id);
    const ConversationStore::Result<> saved = co_await std::move(saving);
    if (!self || !accountStillIs(uid, generation)) co_return;
    // Copied after the wait, so changes made to the set meanwhile are kept. The photo stops being
    // pending whether or not it was saved; a failed save shows in the unsaved chats instead.
    QSet<QString> pending = pendingPhotoIds_;
    pending.remove(item.id);
    setPendingPhotoIds(std::move(pending));
    if (saved) continue;
    unsavedImageChatIDs_.insert(conversationId);
    QSet<QString> unsaved = unsavedConversationIDs_;
    // One log line per chat: if two photos fail, the first adds the id and logs, and the second
    // finds it there. A chat already marked unsaved for another reason logs nothing here.
    const bool isNew = !unsaved.contains(conversationId);
    unsaved.insert(conversationId);
    setUnsavedConversationIDs(std::move(unsaved));
    if (isNew) log(kStoreFailedLine);
  }
  // Checked again because the deletion may have come during the last save, after the loop's own
  // check.
  if (!deletedConversationIDs_.contains(conversationId)) co_return;
  QSet<QString> pending = pendingPhotoIds_;
  // Clears all items, since the loop may have stopped early: with three photos and a deletion
  // noticed before the second, the second and third are still pending.
  for (const AssistantAttachment& item : items) pending.remove(item.id);
  setPendingPhotoIds(std::move(pending));
  // A photo written while the deletion ran goes with the rest of the chat.
  auto deleting = store->deleteConversation(conversationId);
  // No check of self follows, as nothing after this wait touches the model.
  co_await std::move(deleting);
}

}  // namespace quor
