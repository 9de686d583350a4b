#pragma once

// JSON helpers over nlohmann-json: the decoding error, the one-key form of enumerations with a
// payload, key-case conversion for the backend's wire, and range-checked readers.

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QString>

#include <cmath>
#include <concepts>
#include <expected>
#include <initializer_list>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace quor {

using Json = nlohmann::json;

struct DecodeError {
  enum class Kind { typeMismatch, valueNotFound, keyNotFound, dataCorrupted };
  Kind kind = Kind::dataCorrupted;
  std::string description;

  bool operator==(const DecodeError&) const = default;
};

template <typename T>
using Decoded = std::expected<T, DecodeError>;

inline constexpr std::string_view kInvalidCaseKeyCount =
    "Invalid number of keys found, expected one.";

namespace json {

DecodeError typeMismatch(std::string description);
DecodeError keyNotFound(std::string_view key);
DecodeError dataCorrupted(std::string description);

// Arrays and objects nested deeper than this are refused by parse(), so that every recursive
// walk of a parsed tree (copies, comparisons, dumps, key conversion) stays within the stack.
inline constexpr int kMaxDepth = 128;

// Parses without exceptions; none for malformed text or nesting deeper than kMaxDepth.
std::optional<Json> parse(QByteArrayView bytes);
// Compact text: no white space, keys in the json's own order (byte-wise sorted for Json).
QByteArray dump(const Json& value);

// QString <-> JSON string (UTF-8). Every character is kept, a leading U+FEFF too; anything but a
// string reads as an empty text.
inline Json string(const QString& text) { return Json(text.toStdString()); }
QString toQString(const Json& value);

// The form of an enumeration case: {"name":{"_0":payload}}, or {"name":{}} without payload.
Json encodeCase(std::string_view name);
Json encodeCase(std::string_view name, Json payload);

struct Case {
  std::string name;
  const Json* body = nullptr;  // the case's object
  // The "_0" member of the body, or none.
  const Json* payload() const;
};

// Reads the case of an enumeration object: of its keys, only those in `known` count, and exactly
// one must be present. Fails with kInvalidCaseKeyCount otherwise, or when the case's value is
// not an object.
Decoded<Case> decodeCase(const Json& value, std::initializer_list<std::string_view> known);

// camelCase <-> snake_case, as the backend's wire expects: "wsTicket" <-> "ws_ticket",
// "myURLValue" -> "my_url_value", leading and trailing underscores kept.
std::string toSnakeCase(std::string_view key);
std::string toCamelCase(std::string_view key);
// The same, applied to every object key in a tree (dictionary keys included).
Json withSnakeCaseKeys(const Json& value);
Json withCamelCaseKeys(const Json& value);

// A number converted to T only when it is exactly representable: integers in range, floats
// integral and in range for integer T; finite and in range for floating T. Booleans are not
// numbers.
template <typename T>
requires(std::integral<T> && !std::same_as<T, bool>) std::optional<T> numberAs(const Json& v) {
  if (v.is_number_unsigned()) {
    const auto u = v.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) return std::nullopt;
    return static_cast<T>(u);
  }
  if (v.is_number_integer()) {
    const auto i = v.get<std::int64_t>();
    if constexpr (std::is_unsigned_v<T>) {
      if (i < 0 || static_cast<std::uint64_t>(i) > std::numeric_limits<T>::max())
        return std::nullopt;
    } else {
      if (i < std::numeric_limits<T>::min() || i > std::numeric_limits<T>::max())
        return std::nullopt;
    }
    return static_cast<T>(i);
  }
  if (v.is_number_float()) {
    const double d = v.get<double>();
    // Compare in double against bounds that are exactly representable: min is a power of two,
    // and max + 1 is one too. Where T is wider than a double's mantissa, a double equal to min
    // may be a rounded number below the range (-9223372036854775809), so the range is open there.
    const double lo = static_cast<double>(std::numeric_limits<T>::min());
    const double hiExclusive = 2.0 * static_cast<double>(std::numeric_limits<T>::max() / 2 + 1);
    constexpr bool loAmbiguous = std::is_signed_v<T> && std::numeric_limits<T>::digits >=
                                                            std::numeric_limits<double>::digits;
    const bool belowRange = loAmbiguous ? d <= lo : d < lo;
    if (!std::isfinite(d) || std::trunc(d) != d || belowRange || d >= hiExclusive)
      return std::nullopt;
    return static_cast<T>(d);
  }
  return std::nullopt;
}

template <std::floating_point T>
std::optional<T> numberAs(const Json& v) {
  if (!v.is_number()) return std::nullopt;
  const double d = v.get<double>();
  if (!std::isfinite(d)) return std::nullopt;
  if constexpr (sizeof(T) < sizeof(double)) {
    if (std::fabs(d) > static_cast<double>(std::numeric_limits<T>::max())) return std::nullopt;
  }
  return static_cast<T>(d);
}

// Strict readers of an object's members: a missing key (or null, for optionals) and a wrong type
// are told apart, as a typed decoder would.
const Json* member(const Json& object, std::string_view key);
// A type mismatch unless the value is an object, as every typed answer starts.
Decoded<void> requireObject(const Json& value);
Decoded<QString> requireString(const Json& object, std::string_view key);
Decoded<std::optional<QString>> optionalString(const Json& object, std::string_view key);
Decoded<bool> requireBool(const Json& object, std::string_view key);
Decoded<std::optional<bool>> optionalBool(const Json& object, std::string_view key);

template <typename T>
Decoded<T> requireNumber(const Json& object, std::string_view key) {
  const Json* v = member(object, key);
  if (!v) return std::unexpected(keyNotFound(key));
  if (auto n = numberAs<T>(*v)) return *n;
  return std::unexpected(
      typeMismatch("member \"" + std::string(key) + "\" is not a number in range"));
}

template <typename T>
Decoded<std::optional<T>> optionalNumber(const Json& object, std::string_view key) {
  const Json* v = member(object, key);
  if (!v || v->is_null()) return std::optional<T>{};
  if (auto n = numberAs<T>(*v)) return std::optional<T>{*n};
  return std::unexpected(
      typeMismatch("member \"" + std::string(key) + "\" is not a number in range"));
}

// Tolerant readers: any problem reads as none.
std::optional<QString> stringOrNone(const Json& object, std::string_view key);
std::optional<bool> boolOrNone(const Json& object, std::string_view key);
template <typename T>
std::optional<T> numberOrNone(const Json& object, std::string_view key) {
  const Json* v = member(object, key);
  return v ? numberAs<T>(*v) : std::nullopt;
}

}  // namespace json
}  // namespace quor
