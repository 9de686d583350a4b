/*
 * Takes raw images through preparation and upload and keeps the results as attachments. add works
 * through its list one image at a time: prepare_, then uploadImage, which asks for an upload slot
 * and sends the bytes to it. add appends an attachment only once its upload has succeeded or
 * failed. takeAll hands the photos over and empties the list, and restore puts them back.
 */
#pragma once

// TEMPORARY stand-in for the photo tray until its own header lands; removed at the merge.

#include "QuorFeatures/assistant/assistant_failures.h"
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
  // Needs its own equality although it has no data: comparing two attachments compares the
  // variant, and with it the alternative held.
  struct Uploading {
    bool operator==(const Uploading&) const = default;
  };
  using State = std::variant<Uploaded, Failed, Uploading>;
  QString id;
  QByteArray jpeg;
  // Set explicitly, because a default-built variant holds its first alternative, here Uploaded.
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
  // True for an empty list as well, so check items() where at least one photo is required.
  bool allUploaded() const {
    return std::all_of(items_.begin(), items_.end(), [](const auto& a) {
      return std::holds_alternative<AssistantAttachment::Uploaded>(a.state);
    });
  }
  QList<AssistantAttachment> takeAll() { return std::exchange(items_, {}); }
  void restore(const QList<AssistantAttachment>& photos) {
    QList<AssistantAttachment> merged = photos;
    // Restored photos go in front of those added since, and the cut at two drops from the end: [A,
    // B] restored over [C] gives [A, B].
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
      // An image that cannot be prepared gets no entry, and the loop goes on with the next.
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
        // uploadFailure gave no photo reason, so the error goes to the account handler; the photo
        // gets no entry and the next image is tried.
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
    // The expiry is kept as milliseconds since the epoch.
    out = UploadedImage{slot->imageId, slot->expiresAt.toMSecsSinceEpoch()};
    co_return out;
  }

 private:
  APIClient api_;
  Prepare prepare_;
  Log log_;
  QList<AssistantAttachment> items_;
  // Starts as a no-op so that add can call it without a test.
  std::function<void(const APIError&)> onAccountFailure_ = [](const APIError&) {};
};

}  // namespace quor
