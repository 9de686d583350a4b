#pragma once

// TEMPORARY stand-ins for the store, the failures and the photo tray until their own headers
// land; removed at the merge.

#include "QuorFeatures/assistant/assistant_image_preparer.h"
#include "QuorFeatures/settings/models/settings_store.h"
#include "api/api_client.h"
#include "api/endpoints/ai_image.h"
#include "api/endpoints/conversation.h"
#include "core/assistant/assistant_types.h"
#include "core/assistant/stored_conversation.h"

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>

#include <algorithm>
#include <cmath>
#include <expected>
#include <functional>
#include <optional>
#include <variant>

namespace quor {

struct ConversationFileIO {
  std::function<bool(const QByteArray& bytes, const QString& path)> write;
  std::function<std::optional<QByteArray>(const QString& path)> read;
  static ConversationFileIO live() {
    return {[](const QByteArray&, const QString&) { return true; },
            [](const QString&) { return std::optional<QByteArray>(); }};
  }
};

class ConversationStore {
 public:
  using FileIO = ConversationFileIO;
  using Log = std::function<void(const QString& event)>;
  enum class StoreError { writeFailed, noAccount };
  template <typename T = void>
  using Result = std::expected<T, StoreError>;

  ConversationStore(QString root, FileIO io, Log log)
      : root_(std::move(root)), io_(std::move(io)), log_(std::move(log)) {}

  QCoro::Task<void> open(QString uid) {
    open_ = uid;
    co_return;
  }
  QCoro::Task<void> close() {
    open_.reset();
    co_return;
  }
  QCoro::Task<QList<ConversationSummary>> list() {
    QList<ConversationSummary> out;
    if (open_) {
      for (const auto& c : data_[*open_]) out.append(c.summary());
    }
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
      return a.updatedAt != b.updatedAt ? a.updatedAt > b.updatedAt : a.id < b.id;
    });
    co_return out;
  }
  QCoro::Task<std::optional<StoredConversation>> load(QString id) {
    std::optional<StoredConversation> out;
    if (open_) {
      for (const auto& c : data_[*open_])
        if (c.id == id) out = c;
    }
    co_return out;
  }
  QCoro::Task<Result<>> save(StoredConversation conversation) {
    Result<> out;
    if (!open_) {
      out = std::unexpected(StoreError::noAccount);
      co_return out;
    }
    if (!io_.write(QByteArray(), QString())) {
      out = std::unexpected(StoreError::writeFailed);
      co_return out;
    }
    auto& list = data_[*open_];
    list.removeIf([&](const auto& c) { return c.id == conversation.id; });
    list.append(conversation);
    co_return out;
  }
  QCoro::Task<void> deleteConversation(QString id) {
    if (open_) data_[*open_].removeIf([&](const auto& c) { return c.id == id; });
    co_return;
  }
  QCoro::Task<void> deleteAll() {
    if (open_) data_[*open_].clear();
    co_return;
  }
  QCoro::Task<void> purge(QString uid) {
    data_.remove(uid);
    images_.remove(uid);
    if (open_ == uid) open_.reset();
    co_return;
  }
  QCoro::Task<Result<>> saveImage(QByteArray bytes, QString conversationId, QString localId) {
    Result<> out;
    if (!open_) {
      out = std::unexpected(StoreError::noAccount);
      co_return out;
    }
    if (!io_.write(bytes, localId)) {
      out = std::unexpected(StoreError::writeFailed);
      co_return out;
    }
    images_[*open_][conversationId + "/" + localId] = bytes;
    co_return out;
  }
  QCoro::Task<std::optional<QByteArray>> loadImage(QString conversationId, QString localId) {
    std::optional<QByteArray> out;
    if (open_ && images_[*open_].contains(conversationId + "/" + localId))
      out = images_[*open_][conversationId + "/" + localId];
    co_return out;
  }
  QCoro::Task<bool> hasImage(QString conversationId, QString localId) {
    const bool has = open_ && images_[*open_].contains(conversationId + "/" + localId);
    co_return has;
  }

 private:
  QString root_;
  FileIO io_;
  Log log_;
  std::optional<QString> open_;
  QHash<QString, QList<StoredConversation>> data_;
  QHash<QString, QHash<QString, QByteArray>> images_;
};

enum class AssistantImageFailure {
  network,
  rateLimited,
  storageUnavailable,
  invalid,
  cannotSend,
  tooMany
};
enum class SendRejection { reupload, cannotSend };
inline std::optional<SendRejection> sendRejection(const std::optional<QString>& code) {
  if (!code) return std::nullopt;
  if (*code == u"IMAGE_EXPIRED" || *code == u"IMAGE_NOT_FOUND" || *code == u"IMAGE_NOT_UPLOADED")
    return SendRejection::reupload;
  if (*code == u"IMAGE_INVALID" || *code == u"TOO_MANY_IMAGES") return SendRejection::cannotSend;
  return std::nullopt;
}
inline std::optional<AssistantImageFailure> uploadFailure(const APIError& error) {
  if (const auto* s = error.as<APIError::Server>()) {
    if (s->status == 401 || s->status == 403) return std::nullopt;
    if (s->status == 422) return AssistantImageFailure::invalid;
    return AssistantImageFailure::network;
  }
  if (error.as<APIError::Unauthorized>() || error.as<APIError::AccountDeletion>())
    return std::nullopt;
  return AssistantImageFailure::network;
}

class AssistantChatFailure {
 public:
  enum class Case {
    image,
    accountPending,
    accountBlocked,
    signedOut,
    network,
    temporary,
    channelUnavailable,
    streamTimeout,
    streamError,
    storeFailed,
    unknown
  };
  static constexpr AssistantChatFailure image(AssistantImageFailure r) { return {Case::image, r}; }
  static constexpr AssistantChatFailure signedOut() { return {Case::signedOut}; }
  static constexpr AssistantChatFailure network() { return {Case::network}; }
  static constexpr AssistantChatFailure temporary() { return {Case::temporary}; }
  static constexpr AssistantChatFailure channelUnavailable() { return {Case::channelUnavailable}; }
  static constexpr AssistantChatFailure streamTimeout() { return {Case::streamTimeout}; }
  static constexpr AssistantChatFailure streamError() { return {Case::streamError}; }
  static constexpr AssistantChatFailure unknown() { return {Case::unknown}; }
  static AssistantChatFailure from(const ConversationOutcome& o) {
    const auto* r = std::get_if<ConversationOutcome::Rejected>(&o.value);
    if (r && r->status >= 500) return temporary();
    if (r && r->status == 401) return signedOut();
    if (r && r->status == 429) return temporary();
    return unknown();
  }
  static AssistantChatFailure from(const APIError& e) {
    if (const auto* s = e.as<APIError::Server>()) {
      if (s->status >= 500 || s->status == 429) return temporary();
      if (s->status == 401) return signedOut();
      return unknown();
    }
    if (e.as<APIError::Transport>()) return network();
    if (e.as<APIError::Unauthorized>()) return signedOut();
    return unknown();
  }
  constexpr Case kind() const { return case_; }
  constexpr std::optional<AssistantImageFailure> imageFailure() const { return image_; }
  bool operator==(const AssistantChatFailure&) const = default;

 private:
  constexpr AssistantChatFailure(Case c, std::optional<AssistantImageFailure> i = {})
      : case_(c), image_(i) {}
  Case case_;
  std::optional<AssistantImageFailure> image_;
};

struct AssistantAttachment {
  struct Uploaded {
    QString remoteId;
    std::int64_t expiresAt = 0;
    bool operator==(const Uploaded&) const = default;
  };
  struct Failed {
    AssistantImageFailure reason;
    bool operator==(const Failed&) const = default;
  };
  struct Uploading {
    bool operator==(const Uploading&) const = default;
  };
  using State = std::variant<Uploaded, Failed, Uploading>;
  QString id;
  QByteArray jpeg;
  State state = Uploading{};
  bool operator==(const AssistantAttachment&) const = default;
};

struct UploadedImage {
  QString remoteId;
  std::int64_t expiresAt = 0;
};

class AssistantAttachments : public QObject {
 public:
  using Prepare = std::function<QCoro::Task<AssistantImagePreparer::Result>(QByteArray)>;
  using Log = std::function<void(const QString&)>;
  AssistantAttachments(APIClient api, SettingsStore* settings, Prepare prepare, Log log,
                       QObject* parent = nullptr)
      : QObject(parent), api_(std::move(api)), prepare_(std::move(prepare)), log_(std::move(log)) {
    (void)settings;
  }
  const QList<AssistantAttachment>& items() const { return items_; }
  bool allUploaded() const {
    return std::all_of(items_.begin(), items_.end(), [](const auto& a) {
      return std::holds_alternative<AssistantAttachment::Uploaded>(a.state);
    });
  }
  QList<AssistantAttachment> takeAll() { return std::exchange(items_, {}); }
  void restore(const QList<AssistantAttachment>& photos) {
    QList<AssistantAttachment> merged = photos;
    merged.append(items_);
    items_ = merged.mid(0, 2);
  }
  void accountChanged() { items_.clear(); }
  void setOnAccountFailure(std::function<void(const APIError&)> f) {
    onAccountFailure_ = std::move(f);
  }
  QCoro::Task<void> add(QList<QByteArray> images) {
    for (const auto& image : images) {
      auto preparing = prepare_(image);
      auto prepared = co_await std::move(preparing);
      if (!prepared) continue;
      AssistantAttachment a{QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(),
                            prepared->jpeg, AssistantAttachment::Uploading{}};
      auto uploading = uploadImage(a.jpeg);
      auto up = co_await std::move(uploading);
      if (up)
        a.state = AssistantAttachment::Uploaded{up->remoteId, up->expiresAt};
      else if (auto r = uploadFailure(up.error()))
        a.state = AssistantAttachment::Failed{*r};
      else {
        onAccountFailure_(up.error());
        continue;
      }
      items_.append(a);
    }
  }
  QCoro::Task<std::expected<UploadedImage, APIError>> uploadImage(QByteArray jpeg) const {
    const APIClient api = api_;
    std::expected<UploadedImage, APIError> out;
    auto asking = requestAIImageSlot(api, jpeg.size());
    auto slot = co_await std::move(asking);
    if (!slot) {
      out = std::unexpected(slot.error());
      co_return out;
    }
    auto sending = uploadAIImage(api, jpeg, *slot);
    auto sent = co_await std::move(sending);
    if (!sent) {
      out = std::unexpected(sent.error());
      co_return out;
    }
    out = UploadedImage{slot->imageId, slot->expiresAt.toMSecsSinceEpoch()};
    co_return out;
  }

 private:
  APIClient api_;
  Prepare prepare_;
  Log log_;
  QList<AssistantAttachment> items_;
  std::function<void(const APIError&)> onAccountFailure_ = [](const APIError&) {};
};

}  // namespace quor
