/*
 * Uploads a JPEG in two steps: the backend is asked for an upload slot, then the image is posted
 * as a multipart form to the URL in that slot. The slot is checked in full when decoded, and the
 * form builder relies on that, since it writes field names and values without escaping them. The
 * upload goes directly through the client's transport, with only the headers set here.
 */
#include "api/endpoints/ai_image.h"

#include "core/text/text.h"

#include <QRegularExpression>
#include <QUuid>

#include <algorithm>
#include <vector>

namespace quor {

namespace {

// Accepts the 8-4-4-4-12 form in either letter case; braces or missing hyphens are refused.
bool isCanonicalUuid(const QString& text) {
  static const QRegularExpression pattern(QStringLiteral(
      "^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"));
  return pattern.match(text).hasMatch();
}

bool containsAny(const QString& text, std::initializer_list<char32_t> forbidden) {
  // Comparing whole code points means a character outside the basic plane is one item, not two
  // surrogates.
  for (const char32_t scalar : text.toUcs4()) {
    if (std::find(forbidden.begin(), forbidden.end(), scalar) != forbidden.end()) return true;
  }
  return false;
}

// An internet date and time: full date, "T", hh:mm:ss, an optional fraction, Z or ±hh:mm.
std::optional<QDateTime> internetDateTime(const QString& text) {
  static const QRegularExpression pattern(QStringLiteral(
      "^(\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2})(\\.\\d+)?(Z|[+-]\\d{2}:\\d{2})$"));
  const auto match = pattern.match(text);
  if (!match.hasMatch()) return std::nullopt;
  QString fraction = match.captured(2);
  // ".123456" becomes ".123", cut and not rounded; ".5" or an absent fraction stays as it is.
  if (fraction.size() > 4) fraction.truncate(4);  // the dot and milliseconds
  const QString normalised = match.captured(1) + fraction + match.captured(3);
  QDateTime parsed = QDateTime::fromString(normalised, Qt::ISODateWithMs);
  // The pattern checks only the digit layout, so a month 13 gets this far and is refused here.
  if (!parsed.isValid()) return std::nullopt;
  // "2030-05-01T12:00:00+02:00" becomes 10:00 UTC, which lets expiry times be compared whatever
  // offset was sent.
  return parsed.toUTC();
}

}  // namespace

Json AIImageSlotRequestBody::toJson() const {
  return Json{{"mimeType", mimeType.toStdString()}, {"sizeBytes", sizeBytes}};
}

RequestAIImageSlot::RequestAIImageSlot(std::int64_t sizeBytes) {
  method = HTTPMethod::post;
  path = QStringLiteral("/api/ai/images");
  body = AIImageSlotRequestBody{QStringLiteral("image/jpeg"), sizeBytes}.toJson();
  requiresAuth = true;
  requiresDevice = true;
  maxResponseBytes = 16384;
}

// Reads the raw body, so the keys are the snake_case wire names, and the names inside
// upload_fields are kept exactly as sent. Every defect gives the same MalformedSlot, without
// saying which check failed.
std::expected<AIImageSlot, MalformedSlot> AIImageSlot::decode(const QByteArray& body) {
  const auto malformed = std::unexpected(MalformedSlot{});
  const auto parsed = json::parse(body);
  if (!parsed || !parsed->is_object()) return malformed;
  const Json& object = *parsed;
  const auto imageId = json::requireString(object, "image_id");
  const auto uploadUrl = json::requireString(object, "upload_url");
  const auto uploadMethod = json::requireString(object, "upload_method");
  const auto expires = json::requireString(object, "expires_at");
  const Json* fields = json::member(object, "upload_fields");
  if (!imageId || !uploadUrl || !uploadMethod || !expires || !fields || !fields->is_object()) {
    return malformed;
  }
  std::map<QString, QString> uploadFields;
  for (const auto& [name, value] : fields->items()) {
    // One value that is not a string rejects the whole slot; dropping it would send an incomplete
    // form.
    if (!value.is_string()) return malformed;
    uploadFields.emplace(QString::fromStdString(name), json::toQString(value));
  }

  if (!isCanonicalUuid(*imageId)) return malformed;
  // Strict mode refuses a faulty URL, where QUrl's default mode would try to repair it.
  const QUrl url(*uploadUrl, QUrl::StrictMode);
  if (!url.isValid() || url.scheme() != u"https" || url.host().isEmpty()) return malformed;
  if (*uploadMethod != u"POST") return malformed;
  for (const auto& [name, value] : uploadFields) {
    // A name is written inside a quoted header parameter, where a quote would end it and a line
    // break would end the header. Values follow the blank line, so quotes are allowed there.
    if (containsAny(name, {U'\r', U'\n', U'"'})) return malformed;
    if (containsAny(value, {U'\r', U'\n'})) return malformed;
  }
  const auto expiresAt = internetDateTime(*expires);
  if (!expiresAt) return malformed;
  return AIImageSlot{*imageId, url, std::move(uploadFields), *expiresAt};
}

HTTPRequest AIImageUpload::request(const AIImageSlot& slot, const QByteArray& jpeg,
                                   const QString& boundary) {
  // Pairs a sort key with a pointer into the slot's map, which must outlive this list. The map
  // orders QStrings by UTF-16 units, the key by code points: U+1F600 begins with unit D83D and so
  // precedes U+FF5E in the map, but follows it here.
  std::vector<std::pair<QList<uint>, const std::pair<const QString, QString>*>> ordered;
  for (const auto& field : slot.uploadFields) {
    ordered.emplace_back(text::canonical(field.first).toUcs4(), &field);
  }
  std::sort(ordered.begin(), ordered.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });

  const QByteArray b = boundary.toUtf8();
  QByteArray body;
  // The extra 512 bytes are only a guess at the framing; a longer form still grows the buffer.
  body.reserve(jpeg.size() + 512);
  for (const auto& [key, field] : ordered) {
    body += "--" + b + "\r\n";
    body += "Content-Disposition: form-data; name=\"" + field->first.toUtf8() + "\"\r\n\r\n";
    body += field->second.toUtf8() + "\r\n";
  }
  // The file part comes after all the slot's fields, and its type matches the image/jpeg announced
  // when the slot was requested.
  body += "--" + b + "\r\n";
  body += "Content-Disposition: form-data; name=\"file\"; filename=\"image.jpg\"\r\n";
  body += "Content-Type: image/jpeg\r\n\r\n";
  body += jpeg;
  body += "\r\n--" + b + "--\r\n";

  HTTPRequest request;
  request.url = slot.uploadURL;
  request.method = "POST";
  request.timeout = std::chrono::milliseconds(60'000);
  request.cachePolicy = CachePolicy::reloadIgnoringLocalCacheData;
  request.headers = {{"Content-Type", "multipart/form-data; boundary=" + b}};
  request.body = std::move(body);
  // The storage's answer is not read: stop at its first byte.
  request.maxResponseBytes = 0;
  return request;
}

QCoro::Task<APIResult<AIImageSlot>> requestAIImageSlot(const APIClient& api,
                                                       std::int64_t sizeBytes) {
  // The caller's reference may not outlive the await, so the coroutine works on its own copy.
  const APIClient client = api;
  auto answer = co_await client.sendUnparsed(RequestAIImageSlot(sizeBytes));
  if (!answer) co_return std::unexpected(answer.error());
  auto slot = AIImageSlot::decode(answer->body);
  if (!slot) co_return std::unexpected(APIError::decoding(AIImageUpload::malformedSlot.toString()));
  co_return std::move(*slot);
}

QCoro::Task<APIResult<void>> uploadAIImage(const APIClient& api, QByteArray jpeg,
                                           AIImageSlot slot) {
  const Transport transport = api.transport();
  // A fresh random UUID makes it practically impossible for the boundary to occur in the image.
  // With the prefix it has 5 + 36 = 41 characters, under the multipart limit of 70.
  const QString boundary =
      QStringLiteral("quor-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
  if (!transport) co_return std::unexpected(APIError::transport(URLError::unknown));
  auto reply = co_await transport(AIImageUpload::request(slot, jpeg, boundary));
  if (!reply) co_return std::unexpected(APIError::transport(reply.error().code));
  const int status = reply->response.status;
  // Any 2xx counts as stored, such as 201 or 204; a 304 is reported as a server error with its
  // status.
  if (status < 200 || status > 299) {
    co_return std::unexpected(APIError::server(status, AIImageUpload::errorCode.toString(), {}));
  }
  co_return APIResult<void>{};
}

}  // namespace quor
