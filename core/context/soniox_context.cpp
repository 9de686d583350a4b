/*
 * Bounds a recognition context and converts it to and from JSON. sanitized() builds a cleaned copy
 * and leaves the original alone, while fromJson and toJson carry values as they are, so a context
 * read from JSON has to pass through sanitized() before its bounds hold. Absent and empty are
 * distinct in the fields; sanitized() reduces both to absent.
 */
#include "core/context/soniox_context.h"

#include "core/text/text.h"

#include <QSet>

namespace quor {
namespace {

// Trim, cut to n scalars, trim again; none when nothing is left.
std::optional<QString> cleaned(QStringView s, qsizetype n) {
  // The first trim keeps leading spaces from using up the bound, and the second removes a space
  // left at the cut: "ab cd" cut to 3 is "ab ", then "ab".
  QString out = text::trimmedContext(text::prefixScalars(text::trimmedContext(s), n));
  if (out.isEmpty()) return std::nullopt;
  return out;
}

// The form under which keys and terms are compared.
QString dedupForm(const QString& s) { return text::canonical(text::lowercased(s)); }

}  // namespace

SonioxContext SonioxContext::sanitized() const {
  SonioxContext out;

  QList<Item> items;
  QSet<QString> seenKeys;
  for (const Item& item : general.value_or(QList<Item>{})) {
    auto key = cleaned(item.key, keyLength);
    if (!key) continue;
    auto value = cleaned(item.value, valueLength);
    // A dropped item leaves its key free for a later, usable one.
    if (!value) continue;
    // Compares the key after cutting, so two long keys that share their first 40 scalars count as
    // the same one.
    const QString form = dedupForm(*key);
    if (seenKeys.contains(form)) continue;
    seenKeys.insert(form);
    items.append(Item{std::move(*key), std::move(*value)});
  }
  // Cut only after dropping unusable and repeated items, so the first six distinct ones are kept.
  if (items.size() > maxItems) items.resize(maxItems);
  if (!items.isEmpty()) out.general = std::move(items);

  QStringList kept;
  QSet<QString> seenTerms;
  for (const QString& term : terms.value_or(QStringList{})) {
    auto t = cleaned(term, termLength);
    if (!t) continue;
    const QString form = dedupForm(*t);
    if (seenTerms.contains(form)) continue;
    seenTerms.insert(form);
    // The first spelling is the one kept: "API" followed by "api" leaves "API".
    kept.append(std::move(*t));
  }
  if (kept.size() > maxTerms) kept.resize(maxTerms);
  if (!kept.isEmpty()) out.terms = std::move(kept);

  out.text = cleaned(text.value_or(QString{}), textLength);
  return out;
}

bool SonioxContext::isEmpty() const {
  // A list that is present but empty counts as nothing, the same as an absent one.
  return (!general || general->isEmpty()) && (!terms || terms->isEmpty()) &&
         (!text || text->isEmpty());
}

Json SonioxContext::Item::toJson() const {
  return Json{{"key", json::string(key)}, {"value", json::string(value)}};
}

Decoded<SonioxContext::Item> SonioxContext::Item::fromJson(const Json& value) {
  if (!value.is_object())
    return std::unexpected(json::typeMismatch("context item is not an object"));
  auto key = json::requireString(value, "key");
  if (!key) return std::unexpected(key.error());
  auto val = json::requireString(value, "value");
  if (!val) return std::unexpected(val.error());
  return Item{std::move(*key), std::move(*val)};
}

Json SonioxContext::toJson() const {
  Json out = Json::object();
  // Tests presence, not content: an empty list is written as [], and only an absent one is left
  // out.
  if (general) {
    Json items = Json::array();
    for (const Item& item : *general) items.push_back(item.toJson());
    out["general"] = std::move(items);
  }
  if (terms) {
    Json list = Json::array();
    for (const QString& term : *terms) list.push_back(json::string(term));
    out["terms"] = std::move(list);
  }
  if (text) out["text"] = json::string(*text);
  return out;
}

Decoded<SonioxContext> SonioxContext::fromJson(const Json& value) {
  if (!value.is_object()) return std::unexpected(json::typeMismatch("context is not an object"));
  SonioxContext out;

  // An explicit null is treated as a missing member; any other type that is not an array is an
  // error.
  if (const Json* g = json::member(value, "general"); g && !g->is_null()) {
    if (!g->is_array())
      return std::unexpected(json::typeMismatch("member \"general\" is not an array"));
    QList<Item> items;
    for (const Json& element : *g) {
      auto item = Item::fromJson(element);
      // The first bad item ends the read with its own error, and the items gathered so far are
      // discarded.
      if (!item) return std::unexpected(item.error());
      items.append(std::move(*item));
    }
    out.general = std::move(items);
  }

  if (const Json* t = json::member(value, "terms"); t && !t->is_null()) {
    if (!t->is_array())
      return std::unexpected(json::typeMismatch("member \"terms\" is not an array"));
    QStringList list;
    for (const Json& element : *t) {
      if (!element.is_string())
        return std::unexpected(json::typeMismatch("a term is not a string"));
      list.append(json::toQString(element));
    }
    out.terms = std::move(list);
  }

  auto text = json::optionalString(value, "text");
  if (!text) return std::unexpected(text.error());
  out.text = std::move(*text);
  return out;
}

}  // namespace quor
