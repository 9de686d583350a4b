#pragma once

// Photos for the assistant: a slot from the backend, then a form upload straight to the image
// storage that the slot names. The slot directs where the user's photo goes, so it is read
// strictly; the upload carries no identity of the user or the installation.

#include "api/api_client.h"
#include "api/endpoint.h"
#include "api/http_transport.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <expected>
#include <map>

namespace quor {

struct AIImageSlotRequestBody {
  QString mimeType;
  std::int64_t sizeBytes = 0;

  Json toJson() const;
  bool operator==(const AIImageSlotRequestBody&) const = default;
};

// Only ever sent raw; its answer is read by AIImageSlot::decode.
struct RequestAIImageSlot : Endpoint {
  using Response = EmptyResponse;
  explicit RequestAIImageSlot(std::int64_t sizeBytes);
};

struct MalformedSlot {
  bool operator==(const MalformedSlot&) const = default;
};

struct AIImageSlot {
  QString imageId;
  QUrl uploadURL;
  std::map<QString, QString> uploadFields;
  QDateTime expiresAt;

  // Literal keys, every check of a slot; any defect rejects the whole slot.
  static std::expected<AIImageSlot, MalformedSlot> decode(const QByteArray& body);

  bool operator==(const AIImageSlot&) const = default;
};

namespace AIImageUpload {
inline constexpr QStringView errorCode = u"STORAGE_UPLOAD_FAILED";
inline constexpr QStringView malformedSlot = u"ai_image_slot_malformed";

// The multipart form: the slot's fields in Unicode order of their names, then the file.
HTTPRequest request(const AIImageSlot& slot, const QByteArray& jpeg, const QString& boundary);
}  // namespace AIImageUpload

QCoro::Task<APIResult<AIImageSlot>> requestAIImageSlot(const APIClient& api,
                                                       std::int64_t sizeBytes);
QCoro::Task<APIResult<void>> uploadAIImage(const APIClient& api, QByteArray jpeg, AIImageSlot slot);

}  // namespace quor
