/*
 * Turns bytes into a JSON tree and back, converts its keys, and reads typed values out of it. Text
 * enters through parse, which bounds the nesting before it builds anything; the recursive key
 * conversion and dump have no depth check of their own and lean on that bound. The typed readers
 * look a key up with member and then check the type. The Decoded ones report trouble as a
 * DecodeError, the OrNone ones as an empty optional. Nothing is kept between calls, but pointers
 * handed out point into the caller's tree.
 */
#include "core/json/json.h"

#include <QStringDecoder>

#include <cctype>

namespace quor::json {

DecodeError typeMismatch(std::string description) {
  return {DecodeError::Kind::typeMismatch, std::move(description)};
}
DecodeError keyNotFound(std::string_view key) {
  return {DecodeError::Kind::keyNotFound,
          "No value associated with key \"" + std::string(key) + "\"."};
}
DecodeError dataCorrupted(std::string description) {
  return {DecodeError::Kind::dataCorrupted, std::move(description)};
}

namespace {
// Counts the nesting of arrays and objects outside strings; the parser below would build any
// depth, and the recursive walks afterwards would overflow the stack.
bool nestsWithin(QByteArrayView bytes, int limit) {
  int depth = 0;
  bool inString = false;
  bool escaped = false;
  for (const char c : bytes) {
    if (inString) {
      // An escape covers just one character: in "a\\" the second backslash clears the flag, so the
      // quote after it does end the string.
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return false;
    } else if (c == ']' || c == '}') {
      // Bracket kinds are not matched and the depth may fall below zero; such text is malformed,
      // and the parser rejects it.
      --depth;
    }
  }
  return true;
}
}  // namespace

std::optional<Json> parse(QByteArrayView bytes) {
  if (!nestsWithin(bytes, kMaxDepth)) return std::nullopt;
  Json value = Json::parse(bytes.begin(), bytes.end(), nullptr, /*allow_exceptions=*/false);
  // With exceptions off, malformed text comes back as a discarded value. The text null is valid
  // JSON and passes as a null value.
  if (value.is_discarded()) return std::nullopt;
  return value;
}

QString toQString(const Json& value) {
  // get_ref throws when the stored type differs, so this check has to come first.
  if (!value.is_string()) return {};
  const auto& s = value.get_ref<const std::string&>();
  // QString::fromUtf8 drops a leading byte-order mark, which in a stored name is a character.
  QStringDecoder decoder(QStringDecoder::Utf8,
                         QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
  return decoder(QByteArrayView(s.data(), static_cast<qsizetype>(s.size())));
}

QByteArray dump(const Json& value) {
  // Indent -1 keeps the text on one line, false leaves non-ASCII characters as UTF-8, and replace
  // writes U+FFFD for invalid UTF-8, where the default handler would throw.
  const std::string text = value.dump(-1, ' ', false, Json::error_handler_t::replace);
  return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

// The doubled braces make a list of one pair, which nlohmann-json reads as an object; with single
// braces the result would be the array [name, {}].
Json encodeCase(std::string_view name) { return Json{{std::string(name), Json::object()}}; }

Json encodeCase(std::string_view name, Json payload) {
  return Json{{std::string(name), Json{{"_0", std::move(payload)}}}};
}

// A "_0" that holds null still gives a pointer, to a null value; nullptr means that the member or
// the whole body is absent.
const Json* Case::payload() const {
  if (!body) return nullptr;
  auto it = body->find("_0");
  return it == body->end() ? nullptr : &*it;
}

Decoded<Case> decodeCase(const Json& value, std::initializer_list<std::string_view> known) {
  if (!value.is_object())
    return std::unexpected(typeMismatch("Expected to decode a keyed object."));
  Case found;
  int count = 0;
  for (auto it = value.begin(); it != value.end(); ++it) {
    for (std::string_view name : known) {
      if (it.key() == name) {
        ++count;
        found.name = it.key();
        // Points into `value`, so the tree must outlive the Case and stay unchanged.
        found.body = &it.value();
      }
    }
  }
  // With known names a and b, {"a":{},"x":1} counts 1 and passes, while {"a":{},"b":{}} counts 2
  // and fails. Passing also guarantees that body is set for the dereference below.
  if (count != 1) return std::unexpected(typeMismatch(std::string(kInvalidCaseKeyCount)));
  if (!found.body->is_object()) {
    return std::unexpected(
        typeMismatch("Expected the value of case \"" + found.name + "\" to be an object."));
  }
  return found;
}

namespace {
bool isUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool isLower(char c) { return c >= 'a' && c <= 'z'; }
// The cast matters for bytes above 127: where char is signed they are negative, and std::tolower
// is undefined for such values.
char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }
char upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }
}  // namespace

std::string toSnakeCase(std::string_view key) {
  if (key.empty()) return {};
  // Words split where lower case turns upper, and before the last capital of an upper-case run
  // that is followed by lower case ("URLValue" -> "url", "value").
  std::string out;
  out.reserve(key.size() + 4);
  for (size_t i = 0; i < key.size(); ++i) {
    const char c = key[i];
    if (i > 0 && isUpper(c)) {
      // True after anything but a capital, digits included: "item2Id" becomes "item2_id".
      const bool afterLower = !isUpper(key[i - 1]);
      const bool endsAcronym = isUpper(key[i - 1]) && i + 1 < key.size() && isLower(key[i + 1]);
      // An underscore already there is not doubled: "foo_Bar" becomes "foo_bar".
      if ((afterLower || endsAcronym) && key[i - 1] != '_') out.push_back('_');
    }
    out.push_back(lower(c));
  }
  return out;
}

std::string toCamelCase(std::string_view key) {
  const size_t first = key.find_first_not_of('_');
  if (first == std::string_view::npos) return std::string(key);
  const size_t last = key.find_last_not_of('_');
  const std::string_view core = key.substr(first, last - first + 1);
  // A key without an inner underscore is taken as camelCase already; the loop below would lower
  // "wsTicket" to "wsticket".
  if (core.find('_') == std::string_view::npos) return std::string(key);
  std::string out(key.substr(0, first));
  bool firstWord = true;
  size_t start = 0;
  while (start <= core.size()) {
    size_t end = core.find('_', start);
    if (end == std::string_view::npos) end = core.size();
    const std::string_view word = core.substr(start, end - start);
    // Doubled underscores give an empty word, which is skipped: "a__b" becomes "aB".
    if (!word.empty()) {
      for (size_t i = 0; i < word.size(); ++i) {
        out.push_back(!firstWord && i == 0 ? upper(word[i]) : lower(word[i]));
      }
      firstWord = false;
    }
    // After the last word this is core.size() + 1, which ends the loop.
    start = end + 1;
  }
  out.append(key.substr(last + 1));
  return out;
}

namespace {
template <typename Convert>
Json convertKeys(const Json& value, Convert convert) {
  if (value.is_object()) {
    Json out = Json::object();
    for (auto it = value.begin(); it != value.end(); ++it) {
      // Keys that convert to the same name collapse into one, and the later wins: in camel case
      // "aB" and "a_b" both give "aB", and "a_b", sorted after it, keeps its value.
      out[convert(it.key())] = convertKeys(it.value(), convert);
    }
    return out;
  }
  if (value.is_array()) {
    Json out = Json::array();
    for (const auto& item : value) out.push_back(convertKeys(item, convert));
    return out;
  }
  return value;
}
}  // namespace

Json withSnakeCaseKeys(const Json& value) { return convertKeys(value, toSnakeCase); }
Json withCamelCaseKeys(const Json& value) { return convertKeys(value, toCamelCase); }

// A value that is not an object answers like an object without the key, so requireString on an
// array reports keyNotFound; call requireObject first where that difference matters.
const Json* member(const Json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

Decoded<void> requireObject(const Json& value) {
  if (!value.is_object()) return std::unexpected(typeMismatch("expected an object"));
  return {};
}

Decoded<QString> requireString(const Json& object, std::string_view key) {
  const Json* v = member(object, key);
  if (!v) return std::unexpected(keyNotFound(key));
  if (!v->is_string())
    return std::unexpected(typeMismatch("member \"" + std::string(key) + "\" is not a string"));
  return toQString(*v);
}

Decoded<std::optional<QString>> optionalString(const Json& object, std::string_view key) {
  const Json* v = member(object, key);
  // Null counts as absent here, whereas requireString reports it as a type mismatch.
  if (!v || v->is_null()) return std::optional<QString>{};
  if (!v->is_string())
    return std::unexpected(typeMismatch("member \"" + std::string(key) + "\" is not a string"));
  return std::optional<QString>{toQString(*v)};
}

Decoded<bool> requireBool(const Json& object, std::string_view key) {
  const Json* v = member(object, key);
  if (!v) return std::unexpected(keyNotFound(key));
  // Nothing is coerced: 1 and "true" are mismatches.
  if (!v->is_boolean())
    return std::unexpected(typeMismatch("member \"" + std::string(key) + "\" is not a boolean"));
  return v->get<bool>();
}

Decoded<std::optional<bool>> optionalBool(const Json& object, std::string_view key) {
  const Json* v = member(object, key);
  if (!v || v->is_null()) return std::optional<bool>{};
  if (!v->is_boolean())
    return std::unexpected(typeMismatch("member \"" + std::string(key) + "\" is not a boolean"));
  return std::optional<bool>{v->get<bool>()};
}

std::optional<QString> stringOrNone(const Json& object, std::string_view key) {
  const Json* v = member(object, key);
  if (!v || !v->is_string()) return std::nullopt;
  return toQString(*v);
}

std::optional<bool> boolOrNone(const Json& object, std::string_view key) {
  const Json* v = member(object, key);
  if (!v || !v->is_boolean()) return std::nullopt;
  return v->get<bool>();
}

}  // namespace quor::json
