#pragma once

// Reading enumerations back from their raw texts: fromString<E>(text), exact and case-sensitive,
// none for any other text. Each enumeration declares its specialisation beside its toString(E).

#include <QStringView>

#include <optional>

namespace quor {

template <typename E>
std::optional<E> fromString(QStringView text);

}  // namespace quor
