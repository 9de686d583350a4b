#pragma once

// The letter on the title bar's account button.

#include <QString>

#include <optional>

namespace quor::DesktopTitlebar {

// The first user-perceived character of the trimmed display name, else of the trimmed e-mail,
// upper-cased by the full Unicode mapping (it may grow to two characters); none when both are
// absent or blank.
std::optional<QString> accountInitial(const std::optional<QString>& displayName,
                                      const std::optional<QString>& email);

}  // namespace quor::DesktopTitlebar
