#pragma once

// Reading a stored JSON document member by member without losing what this version could not
// read. A member that is missing reads as its default; a member that is present but unreadable
// (wrong type, an enumeration case from another version) also reads as its default, and its
// stored form is remembered together with the default that stands in for it. When the document
// is written back, every remembered member whose value is still that stand-in is written in its
// stored form again, and members this version does not know are kept, so a newer or older
// version's data survives a save made by this one.

#include "core/json/json.h"

#include <QByteArray>

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quor {

class StoredDocument {
 public:
  using Path = std::vector<std::string>;

  // Remembers `stored` at `path`; `standIn` is the encoded value read in its place (none when
  // the member reads as absent).
  void keep(Path path, Json stored, std::optional<Json> standIn);
  // Remembers every member of `object` (at `path`) whose key is not in `known`.
  void keepUnknown(const Path& path, const Json& object,
                   std::initializer_list<std::string_view> known);

  // The encoded document with the remembered members put back where the value still is the
  // stand-in. A member that has been changed since is dropped from memory for good.
  Json restore(Json encoded);

  bool isComplete() const { return kept_.empty(); }

 private:
  struct Kept {
    Path path;
    Json stored;
    std::optional<Json> standIn;
  };
  std::vector<Kept> kept_;
};

// Member readers over one object of a stored document.
class MemberReader {
 public:
  MemberReader(const Json& object, StoredDocument& document, StoredDocument::Path path = {})
      : object_(object), document_(document), path_(std::move(path)) {}

  // The member's value, or none when it is missing or null.
  const Json* find(std::string_view key) const;
  StoredDocument::Path pathOf(std::string_view key) const;
  StoredDocument& document() const { return document_; }
  const Json& object() const { return object_; }
  const StoredDocument::Path& path() const { return path_; }

  // Reads a member with `decode` (Json -> optional<T>); on a missing member the fallback, on an
  // unreadable one the fallback with the stored form kept. `encode` gives the stand-in's form.
  template <typename T, typename Decode, typename Encode>
  T read(std::string_view key, T fallback, Decode decode, Encode encode) const {
    const Json* v = find(key);
    if (!v) return fallback;
    if (std::optional<T> value = decode(*v)) return std::move(*value);
    document_.keep(pathOf(key), *v, Json(encode(fallback)));
    return fallback;
  }

  // The same for an optional member: missing or null reads as none; unreadable reads as none
  // with the stored form kept.
  template <typename T, typename Decode>
  std::optional<T> readOptional(std::string_view key, Decode decode) const {
    const Json* v = find(key);
    if (!v) return std::nullopt;
    if (std::optional<T> value = decode(*v)) return value;
    document_.keep(pathOf(key), *v, std::nullopt);
    return std::nullopt;
  }

 private:
  const Json& object_;
  StoredDocument& document_;
  StoredDocument::Path path_;
};

namespace json {
// Decoders for MemberReader::read.
std::optional<bool> asBool(const Json& v);
std::optional<QString> asString(const Json& v);
std::optional<double> asDouble(const Json& v);
}  // namespace json

}  // namespace quor

namespace quor {
// Compact JSON text of a document; fails on a non-finite number (JSON has none) or text that
// cannot be written as UTF-8.
std::expected<QByteArray, std::string> encodeDocument(const Json& document);
}  // namespace quor
