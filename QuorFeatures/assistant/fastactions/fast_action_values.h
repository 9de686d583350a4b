#pragma once

// Fast actions and library items in the plain-object form the views pass around:
// {id, icon, name, prompt, enabled, libraryId} and {id, icon, name, description, prompt,
// usageCount}. Reading is lenient: a missing text is empty, a missing flag false, and a library id
// counts only when it is a whole number that a JavaScript number holds exactly.

#include "api/endpoints/fast_action_library.h"
#include "core/assistant/fast_action.h"

#include <QVariant>
#include <QVariantMap>

#include <cstdint>
#include <optional>

namespace quor::FastActionValues {

QVariantMap toVariant(const FastAction& action);
QVariantMap toVariant(const FastActionLibraryItem& item);
// None for anything that is not a non-empty object.
std::optional<FastAction> actionFrom(const QVariant& value);
std::optional<std::int64_t> wholeNumber(const QVariant& value);

}  // namespace quor::FastActionValues
