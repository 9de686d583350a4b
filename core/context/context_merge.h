#pragma once

// The context the speech service is given while a manual and a generated context exist side by
// side: the manual one wins items and terms and takes the first places, the generated one wins
// the free text.

#include "core/context/soniox_context.h"

#include <optional>

namespace quor::ContextMerge {

// Pure; none when both are absent or nothing usable is left.
std::optional<SonioxContext> merge(const std::optional<SonioxContext>& manual,
                                   const std::optional<SonioxContext>& ai);

}  // namespace quor::ContextMerge
