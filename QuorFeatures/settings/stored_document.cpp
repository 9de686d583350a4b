#include "stored_document.h"

#include <algorithm>
#include <cmath>

namespace quor {

namespace {

// Gives null when a key is missing or a step on the way is not an object; an empty path gives the
// root. The pointer refers into `root` and is valid only as long as that value is.
const Json* at(const Json& root, const StoredDocument::Path& path) {
  const Json* node = &root;
  for (const std::string& key : path) {
    if (!node->is_object()) return nullptr;
    auto it = node->find(key);
    if (it == node->end()) return nullptr;
    node = &*it;
  }
  return node;
}

// Sets the value at `path`, when every object above it exists.
void put(Json& root, const StoredDocument::Path& path, const Json& value) {
  Json* node = &root;
  for (std::size_t i = 0; i + 1 < path.size(); ++i) {
    if (!node->is_object()) return;
    auto it = node->find(path[i]);
    if (it == node->end()) return;
    node = &*it;
  }
  if (node->is_object() && !path.empty()) (*node)[path.back()] = value;
}

}  // namespace

void StoredDocument::keep(Path path, Json stored, std::optional<Json> standIn) {
  kept_.push_back(Kept{std::move(path), std::move(stored), std::move(standIn)});
}

void StoredDocument::keepUnknown(const Path& path, const Json& object,
                                 std::initializer_list<std::string_view> known) {
  if (!object.is_object()) return;
  for (auto it = object.begin(); it != object.end(); ++it) {
    if (std::find(known.begin(), known.end(), it.key()) != known.end()) continue;
    Path p = path;
    p.push_back(it.key());
    keep(std::move(p), it.value(), std::nullopt);
  }
}

Json StoredDocument::restore(Json encoded) {
  std::erase_if(kept_, [&](const Kept& k) {
    const Json* now = at(encoded, k.path);
    const bool unchanged = k.standIn ? (now && *now == *k.standIn) : now == nullptr;
    if (!unchanged) return true;
    put(encoded, k.path, k.stored);
    // The entry stays, because each save starts from a fresh encoding and needs it again.
    return false;
  });
  return encoded;
}

const Json* MemberReader::find(std::string_view key) const {
  if (!object_.is_object()) return nullptr;
  auto it = object_.find(key);
  if (it == object_.end() || it->is_null()) return nullptr;
  return &*it;
}

StoredDocument::Path MemberReader::pathOf(std::string_view key) const {
  StoredDocument::Path p = path_;
  p.emplace_back(key);
  return p;
}

namespace json {

std::optional<bool> asBool(const Json& v) {
  if (v.is_boolean()) return v.get<bool>();
  return std::nullopt;
}

std::optional<QString> asString(const Json& v) {
  if (v.is_string()) return toQString(v);
  return std::nullopt;
}

std::optional<double> asDouble(const Json& v) { return numberAs<double>(v); }

}  // namespace json
}  // namespace quor

namespace quor {

namespace {
bool hasNonFinite(const Json& v) {
  if (v.is_number_float()) return !std::isfinite(v.get<double>());
  if (v.is_structured()) {
    for (const Json& e : v) {
      if (hasNonFinite(e)) return true;
    }
  }
  return false;
}
}  // namespace

std::expected<QByteArray, std::string> encodeDocument(const Json& document) {
  // Checked beforehand because dump() writes NaN and infinity as null without reporting an error.
  if (hasNonFinite(document)) return std::unexpected(std::string("a number is not finite"));
  try {
    const std::string text = document.dump();
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
  } catch (const Json::exception& e) {
    return std::unexpected(std::string(e.what()));
  }
}

}  // namespace quor
