#include "core/assistant/assistant_types.h"

#include "core/session/enum_text.h"

#include <string>
#include <string_view>

namespace quor {

namespace {

constexpr std::string_view kLineIds = "lineIds";
constexpr std::string_view kLines = "lines";
constexpr std::string_view kFocus = "focus";
constexpr std::string_view kContinued = "continued";

constexpr std::string_view kRole = "role";
constexpr std::string_view kContent = "content";
constexpr std::string_view kTranscriptContext = "transcript_context";
constexpr std::string_view kImageIds = "image_ids";

constexpr EnumCase<AssistantMessageRecord::Role> kRoles[] = {
    {AssistantMessageRecord::Role::user, u"user"},
    {AssistantMessageRecord::Role::assistant, u"assistant"},
};

constexpr EnumCase<AssistantError> kErrors[] = {
    {AssistantError::unauthorized, u"unauthorized"},
    {AssistantError::accountDeletion, u"accountDeletion"},
    {AssistantError::accountBlocked, u"accountBlocked"},
    {AssistantError::throttled, u"throttled"},
    {AssistantError::malformedResponse, u"malformedResponse"},
    {AssistantError::network, u"network"},
    {AssistantError::channelUnavailable, u"channelUnavailable"},
    {AssistantError::streamFailed, u"streamFailed"},
    {AssistantError::timedOut, u"timedOut"},
    {AssistantError::unknown, u"unknown"},
};

OrderedJson stringArray(const QStringList& texts) {
  OrderedJson out = OrderedJson::array();
  for (const QString& t : texts) out.push_back(t.toStdString());
  return out;
}

Decoded<QStringList> requireStringArray(const Json& object, std::string_view key) {
  const Json* v = json::member(object, key);
  if (!v) return std::unexpected(json::keyNotFound(key));
  if (!v->is_array())
    return std::unexpected(
        json::typeMismatch("member \"" + std::string(key) + "\" is not an array"));
  QStringList out;
  out.reserve(static_cast<qsizetype>(v->size()));
  for (const Json& element : *v) {
    if (!element.is_string())
      return std::unexpected(
          json::typeMismatch("member \"" + std::string(key) + "\" holds a non-string"));
    out.push_back(json::toQString(element));
  }
  return out;
}

}  // namespace

OrderedJson AssistantTurnContext::toJson() const {
  OrderedJson out = OrderedJson::object();
  out[std::string(kLineIds)] = stringArray(lineIds);
  out[std::string(kLines)] = stringArray(lines);
  if (focus) out[std::string(kFocus)] = focus->toStdString();
  out[std::string(kContinued)] = continued;
  return out;
}

Decoded<AssistantTurnContext> AssistantTurnContext::fromJson(const Json& value) {
  if (auto object = json::requireObject(value); !object) return std::unexpected(object.error());
  auto lineIds = requireStringArray(value, kLineIds);
  if (!lineIds) return std::unexpected(lineIds.error());
  auto lines = requireStringArray(value, kLines);
  if (!lines) return std::unexpected(lines.error());
  auto focus = json::optionalString(value, kFocus);
  if (!focus) return std::unexpected(focus.error());
  auto continued = json::requireBool(value, kContinued);
  if (!continued) return std::unexpected(continued.error());
  return AssistantTurnContext{std::move(*lineIds), std::move(*lines), std::move(*focus),
                              *continued};
}

QString toString(AssistantMessageRecord::Role role) { return enumName(kRoles, role); }

template <>
std::optional<AssistantMessageRecord::Role> fromString<AssistantMessageRecord::Role>(
    QStringView text) {
  return enumCase(kRoles, text);
}

OrderedJson AssistantHistoryItem::toJson() const {
  OrderedJson out = OrderedJson::object();
  if (const auto* user = std::get_if<User>(&value)) {
    out[std::string(kRole)] = "user";
    out[std::string(kContent)] = user->content.toStdString();
    out[std::string(kTranscriptContext)] = user->transcriptContext.toStdString();
    if (!user->imageIds.isEmpty()) out[std::string(kImageIds)] = stringArray(user->imageIds);
  } else {
    out[std::string(kRole)] = "assistant";
    out[std::string(kContent)] = std::get<Assistant>(value).content.toStdString();
  }
  return out;
}

QString toString(AssistantError error) { return enumName(kErrors, error); }

}  // namespace quor
