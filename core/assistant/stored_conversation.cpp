/*
 * Turns conversations, their messages, photos and quotes, and the index summaries into JSON and
 * back. Writing starts at the conversation and nests downwards, and an optional that holds nothing
 * leaves no member behind. Reading goes the same way down: a fromJson first makes sure it has an
 * object, then takes its members one at a time and returns the first error it meets, so the order
 * of the reads decides which of several errors is reported. Members that are not asked for are
 * ignored. The helpers at the top hold the rules for integers, enum texts, arrays and optionals.
 */
#include "core/assistant/stored_conversation.h"

#include "core/assistant/text_utils.h"

#include <QDateTime>
#include <QUuid>

#include <string>
#include <string_view>
#include <utility>

namespace quor {

namespace {

// These texts are what the files hold, and toString and fromString share the table. Changing a
// spelling makes files written with the old one fail in requireCase.
constexpr EnumCase<ConversationKind> kKinds[] = {
    {ConversationKind::chat, u"chat"},
    {ConversationKind::meeting, u"meeting"},
};

constexpr EnumCase<StoredMessageStatus> kStatuses[] = {
    {StoredMessageStatus::complete, u"complete"},
    {StoredMessageStatus::incomplete, u"incomplete"},
    {StoredMessageStatus::failed, u"failed"},
    {StoredMessageStatus::stopped, u"stopped"},
};

std::string utf8(const QString& s) { return s.toStdString(); }

std::string quoted(std::string_view key) { return "member \"" + std::string(key) + "\""; }

// A JSON integer (1.0 is not one) that fits a signed 64-bit integer.
std::optional<std::int64_t> jsonInteger(const Json& v) {
  return v.is_number_integer() ? json::numberAs<std::int64_t>(v) : std::nullopt;
}

// A missing key and a bad value give different errors: no "createdAt" is keyNotFound, while null,
// "5" or 1.0 under that key is a type mismatch.
Decoded<std::int64_t> requireInteger(const Json& object, std::string_view key) {
  const Json* v = json::member(object, key);
  if (!v) return std::unexpected(json::keyNotFound(key));
  if (auto n = jsonInteger(*v)) return *n;
  return std::unexpected(json::typeMismatch(quoted(key) + " is not an integer in range"));
}

// The result has two layers: the outer one tells whether the read worked, the inner one whether
// there was a value. Missing and null both succeed with nothing inside, but a value of the wrong
// type, such as "5" in quotes, is still an error and not taken as absent.
Decoded<std::optional<std::int64_t>> optionalInteger(const Json& object, std::string_view key) {
  const Json* v = json::member(object, key);
  if (!v || v->is_null()) return std::optional<std::int64_t>{};
  if (auto n = jsonInteger(*v)) return std::optional<std::int64_t>{*n};
  return std::unexpected(json::typeMismatch(quoted(key) + " is not an integer in range"));
}

// Reads the text first, then looks it up in the enum's table. A text without a row, say "paused"
// as a message status, is reported as corrupted data with the text in the error; there is no
// fallback case.
template <typename E>
Decoded<E> requireCase(const Json& object, std::string_view key) {
  auto raw = json::requireString(object, key);
  if (!raw) return std::unexpected(raw.error());
  if (auto e = fromString<E>(*raw)) return *e;
  return std::unexpected(
      json::dataCorrupted(quoted(key) + " names no case: \"" + raw->toStdString() + "\""));
}

// Stops at the first element that fails and returns that element's error, dropping the items
// already read, so a caller gets the full list or none. An empty array gives an empty list; null
// is a type mismatch. T needs a static fromJson that returns Decoded<T>.
template <typename T>
Decoded<QList<T>> requireArray(const Json& object, std::string_view key) {
  const Json* v = json::member(object, key);
  if (!v) return std::unexpected(json::keyNotFound(key));
  if (!v->is_array()) return std::unexpected(json::typeMismatch(quoted(key) + " is not an array"));
  QList<T> out;
  out.reserve(static_cast<qsizetype>(v->size()));
  for (const Json& element : *v) {
    auto item = T::fromJson(element);
    if (!item) return std::unexpected(item.error());
    out.append(std::move(*item));
  }
  return out;
}

// An optional that holds an empty text is still written, as "", which keeps it apart from one that
// holds nothing.
void putOptional(OrderedJson& out, std::string_view key, const std::optional<QString>& value) {
  if (value) out[std::string(key)] = utf8(*value);
}

void putOptional(OrderedJson& out, std::string_view key, const std::optional<std::int64_t>& value) {
  if (value) out[std::string(key)] = *value;
}

}  // namespace

// 8-4-4-4-12 hexadecimal digits, either case, no braces.
bool isUuidText(const QString& s) {
  // 32 digits and 4 hyphens make 36 characters. With the length fixed here, the loop only has to
  // check what stands at each position.
  if (s.size() != 36) return false;
  for (qsizetype i = 0; i < s.size(); ++i) {
    const char16_t c = s[i].unicode();
    // The hyphens follow groups of 8, 4, 4 and 4 digits: 8, then 8+1+4 = 13, then 18 and 23. The
    // last 12 digits fill positions 24 to 35.
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (c != u'-') return false;
    } else if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') ||
                 (c >= u'A' && c <= u'F'))) {
      return false;
    }
  }
  return true;
}

QString toString(ConversationKind kind) { return enumName(kKinds, kind); }
template <>
std::optional<ConversationKind> fromString<ConversationKind>(QStringView text) {
  return enumCase(kKinds, text);
}

QString toString(StoredMessageStatus status) { return enumName(kStatuses, status); }
template <>
std::optional<StoredMessageStatus> fromString<StoredMessageStatus>(QStringView text) {
  return enumCase(kStatuses, text);
}

// StoredImageRef

OrderedJson StoredImageRef::toJson() const {
  OrderedJson out = OrderedJson::object();
  out["localId"] = utf8(localId);
  putOptional(out, "remoteId", remoteId);
  putOptional(out, "remoteExpiresAt", remoteExpiresAt);
  return out;
}

Decoded<StoredImageRef> StoredImageRef::fromJson(const Json& value) {
  if (auto ok = json::requireObject(value); !ok) return std::unexpected(ok.error());
  auto localId = json::requireString(value, "localId");
  if (!localId) return std::unexpected(localId.error());
  auto remoteId = json::optionalString(value, "remoteId");
  if (!remoteId) return std::unexpected(remoteId.error());
  auto expires = optionalInteger(value, "remoteExpiresAt");
  if (!expires) return std::unexpected(expires.error());
  // The dereference takes off only the outer Decoded; what is passed on is still an optional,
  // empty when the file gave no expiry.
  return StoredImageRef{std::move(*localId), std::move(*remoteId), *expires};
}

// StoredQuote

StoredQuote::StoredQuote(const AssistantFocus& focus)
    : segmentId(focus.segmentID.toString(QUuid::WithoutBraces).toUpper()),
      original(prefixByUTF16(focus.original, maxLength)) {
  // Dates here carry whole milliseconds, so seconds × 1000 needs no rounding.
  if (focus.time && focus.time->isValid()) time = focus.time->toMSecsSinceEpoch();
  // A translation of 40,000 units is cut to 32,000, or to 31,999 when the cut would fall inside a
  // surrogate pair. No translation stays none, not an empty text.
  if (focus.translation) translation = prefixByUTF16(*focus.translation, maxLength);
}

// Needed for quotes that come from fromJson, which does not cut texts as the constructor does.
// Exactly maxLength units still passes.
bool StoredQuote::isWithinLimits() const {
  return original.size() <= maxLength && (!translation || translation->size() <= maxLength);
}

std::optional<AssistantFocus> StoredQuote::focus() const {
  // QUuid::fromString reports bad text only by returning a null id, and it also accepts braces, so
  // the text is checked before the conversion.
  if (!isUuidText(segmentId)) return std::nullopt;
  AssistantFocus f{QUuid::fromString(segmentId), std::nullopt, original, translation};
  if (time) {
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(*time, Qt::UTC);
    // A time outside what QDateTime can represent is left out, and the focus is still returned
    // with its id and texts.
    if (at.isValid()) f.time = at;
  }
  return f;
}

OrderedJson StoredQuote::toJson() const {
  OrderedJson out = OrderedJson::object();
  out["segmentId"] = utf8(segmentId);
  putOptional(out, "time", time);
  out["original"] = utf8(original);
  putOptional(out, "translation", translation);
  return out;
}

// Checks only that the members are there and have the right types. The text lengths are left to
// isWithinLimits and the form of segmentId to focus().
Decoded<StoredQuote> StoredQuote::fromJson(const Json& value) {
  if (auto ok = json::requireObject(value); !ok) return std::unexpected(ok.error());
  auto segmentId = json::requireString(value, "segmentId");
  if (!segmentId) return std::unexpected(segmentId.error());
  auto time = optionalInteger(value, "time");
  if (!time) return std::unexpected(time.error());
  auto original = json::requireString(value, "original");
  if (!original) return std::unexpected(original.error());
  auto translation = json::optionalString(value, "translation");
  if (!translation) return std::unexpected(translation.error());
  // The default constructor is private, so an empty quote to fill in can be made only inside the
  // class.
  StoredQuote q;
  q.segmentId = std::move(*segmentId);
  q.time = *time;
  q.original = std::move(*original);
  q.translation = std::move(*translation);
  return q;
}

// StoredMessage

OrderedJson StoredMessage::toJson() const {
  OrderedJson out = OrderedJson::object();
  out["id"] = utf8(id);
  out["role"] = utf8(toString(role));
  out["text"] = utf8(text);
  OrderedJson imageArray = OrderedJson::array();
  for (const StoredImageRef& image : images) imageArray.push_back(image.toJson());
  out["images"] = std::move(imageArray);
  if (turnContext) out["turnContext"] = turnContext->toJson();
  if (quote) out["quote"] = quote->toJson();
  out["status"] = utf8(toString(status));
  putOptional(out, "model", model);
  out["createdAt"] = createdAt;
  putOptional(out, "requestId", requestId);
  return out;
}

Decoded<StoredMessage> StoredMessage::fromJson(const Json& value) {
  if (auto ok = json::requireObject(value); !ok) return std::unexpected(ok.error());
  StoredMessage m;

  auto id = json::requireString(value, "id");
  if (!id) return std::unexpected(id.error());
  m.id = std::move(*id);
  auto role = requireCase<AssistantMessageRecord::Role>(value, "role");
  if (!role) return std::unexpected(role.error());
  m.role = *role;
  auto body = json::requireString(value, "text");
  if (!body) return std::unexpected(body.error());
  m.text = std::move(*body);

  // Missing or null is an empty list; anything else must read in full.
  if (const Json* images = json::member(value, "images"); images && !images->is_null()) {
    // requireArray treats a missing or null member as an error, which is why both are ruled out
    // above. One unreadable photo fails the whole message.
    auto list = requireArray<StoredImageRef>(value, "images");
    if (!list) return std::unexpected(list.error());
    m.images = std::move(*list);
  }

  // Missing or null leaves the context unset. Unlike the quote below, a context that is present
  // but does not read fails the message.
  if (const Json* context = json::member(value, "turnContext"); context && !context->is_null()) {
    auto read = AssistantTurnContext::fromJson(*context);
    if (!read) return std::unexpected(read.error());
    m.turnContext = std::move(*read);
  }

  // A quote that does not read, or is too long, is dropped and the message kept.
  if (const Json* quote = json::member(value, "quote"); quote && !quote->is_null()) {
    // The length is tested only after a successful read, since a failed one holds no quote to ask.
    // A quote with 32,001 units is dropped whole, not cut, and its error goes no further.
    if (auto read = StoredQuote::fromJson(*quote); read && read->isWithinLimits())
      m.quote = std::move(*read);
  }

  auto status = requireCase<StoredMessageStatus>(value, "status");
  if (!status) return std::unexpected(status.error());
  m.status = *status;
  auto model = json::optionalString(value, "model");
  if (!model) return std::unexpected(model.error());
  m.model = std::move(*model);
  auto createdAt = requireInteger(value, "createdAt");
  if (!createdAt) return std::unexpected(createdAt.error());
  m.createdAt = *createdAt;
  auto requestId = json::optionalString(value, "requestId");
  if (!requestId) return std::unexpected(requestId.error());
  m.requestId = std::move(*requestId);
  // Members are not checked against each other: a message stored as "incomplete" comes back as
  // incomplete, and a model is accepted whatever the role.
  return m;
}

// StoredConversation

StoredConversation::StoredConversation(QString id, ConversationKind kind, QString title,
                                       std::int64_t createdAt, std::int64_t updatedAt,
                                       std::optional<QString> meetingRunId,
                                       std::optional<QString> model, QList<StoredMessage> messages)
    : id(std::move(id)),
      kind(kind),
      title(std::move(title)),
      createdAt(createdAt),
      updatedAt(updatedAt),
      meetingRunId(std::move(meetingRunId)),
      model(std::move(model)),
      messages(std::move(messages)) {}

// A snapshot: the count and times do not follow later changes, so it has to be taken again after
// the conversation changes. The values go in by position in ConversationSummary's order, where
// title comes before kind, the reverse of StoredConversation.
ConversationSummary StoredConversation::summary() const {
  return ConversationSummary{id, title, kind, createdAt, updatedAt, messages.size()};
}

OrderedJson StoredConversation::toJson() const {
  OrderedJson out = OrderedJson::object();
  // Writes the version the record carries, not currentSchemaVersion, so a conversation read as
  // version 2 is written as version 2.
  out["schemaVersion"] = schemaVersion;
  out["id"] = utf8(id);
  out["kind"] = utf8(toString(kind));
  out["title"] = utf8(title);
  out["createdAt"] = createdAt;
  out["updatedAt"] = updatedAt;
  putOptional(out, "meetingRunId", meetingRunId);
  putOptional(out, "model", model);
  OrderedJson messageArray = OrderedJson::array();
  for (const StoredMessage& m : messages) messageArray.push_back(m.toJson());
  out["messages"] = std::move(messageArray);
  return out;
}

Decoded<StoredConversation> StoredConversation::fromJson(const Json& value) {
  if (auto ok = json::requireObject(value); !ok) return std::unexpected(ok.error());
  StoredConversation c;
  // The version is only stored, not compared, and it does not change how the rest is read: a file
  // with another version must still have the members below in the same form.
  auto version = requireInteger(value, "schemaVersion");
  if (!version) return std::unexpected(version.error());
  c.schemaVersion = *version;
  auto id = json::requireString(value, "id");
  if (!id) return std::unexpected(id.error());
  c.id = std::move(*id);
  auto kind = requireCase<ConversationKind>(value, "kind");
  if (!kind) return std::unexpected(kind.error());
  c.kind = *kind;
  auto title = json::requireString(value, "title");
  if (!title) return std::unexpected(title.error());
  c.title = std::move(*title);
  auto createdAt = requireInteger(value, "createdAt");
  if (!createdAt) return std::unexpected(createdAt.error());
  c.createdAt = *createdAt;
  auto updatedAt = requireInteger(value, "updatedAt");
  if (!updatedAt) return std::unexpected(updatedAt.error());
  c.updatedAt = *updatedAt;
  // Not tied to the kind: a meeting conversation without a run id reads, and so does a chat with
  // one.
  auto meetingRunId = json::optionalString(value, "meetingRunId");
  if (!meetingRunId) return std::unexpected(meetingRunId.error());
  c.meetingRunId = std::move(*meetingRunId);
  auto model = json::optionalString(value, "model");
  if (!model) return std::unexpected(model.error());
  c.model = std::move(*model);
  // Unlike a message's images, this list must be present; a conversation without messages has an
  // empty array.
  auto messages = requireArray<StoredMessage>(value, "messages");
  if (!messages) return std::unexpected(messages.error());
  c.messages = std::move(*messages);
  return c;
}

// ConversationSummary

OrderedJson ConversationSummary::toJson() const {
  OrderedJson out = OrderedJson::object();
  out["id"] = utf8(id);
  out["title"] = utf8(title);
  out["kind"] = utf8(toString(kind));
  out["createdAt"] = createdAt;
  out["updatedAt"] = updatedAt;
  out["messageCount"] = messageCount;
  return out;
}

Decoded<ConversationSummary> ConversationSummary::fromJson(const Json& value) {
  if (auto ok = json::requireObject(value); !ok) return std::unexpected(ok.error());
  ConversationSummary s;
  auto id = json::requireString(value, "id");
  if (!id) return std::unexpected(id.error());
  s.id = std::move(*id);
  auto title = json::requireString(value, "title");
  if (!title) return std::unexpected(title.error());
  s.title = std::move(*title);
  auto kind = requireCase<ConversationKind>(value, "kind");
  if (!kind) return std::unexpected(kind.error());
  s.kind = *kind;
  // Pairs each key with a pointer to its field so that one body reads all three. The braced list
  // needs elements of one type, which holds because the fields are all std::int64_t and the key
  // literals decay to const char* despite their different lengths.
  for (auto [key, field] :
       {std::pair{"createdAt", &s.createdAt}, std::pair{"updatedAt", &s.updatedAt},
        std::pair{"messageCount", &s.messageCount}}) {
    auto n = requireInteger(value, key);
    if (!n) return std::unexpected(n.error());
    *field = *n;
  }
  return s;
}

}  // namespace quor
