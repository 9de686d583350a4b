#pragma once

// Enumerations and their raw texts. Each enumeration declares toString(E) and a specialisation of
// fromString<E>(text) (exact and case-sensitive, none for any other text) and defines both from
// one table of its case names:
//
//   constexpr EnumCase<ChunkSource> kChunkSources[] = {{ChunkSource::final, u"final"},
//                                                      {ChunkSource::provisional, u"provisional"}};
//   QString toString(ChunkSource s) { return enumName(kChunkSources, s); }
//   template <>
//   std::optional<ChunkSource> fromString<ChunkSource>(QStringView text) {
//     return enumCase(kChunkSources, text);
//   }

#include <QString>
#include <QStringView>

#include <cstddef>
#include <optional>

namespace quor {

template <typename E>
std::optional<E> fromString(QStringView text);

template <typename E>
struct EnumCase {
  E value;
  QStringView name;
};

// The case's name; empty for a value outside the table.
template <typename E, std::size_t N>
QString enumName(const EnumCase<E> (&table)[N], E value) {
  for (const EnumCase<E>& c : table) {
    if (c.value == value) return c.name.toString();
  }
  return {};
}

template <typename E, std::size_t N>
std::optional<E> enumCase(const EnumCase<E> (&table)[N], QStringView text) {
  for (const EnumCase<E>& c : table) {
    if (c.name == text) return c.value;
  }
  return std::nullopt;
}

}  // namespace quor
