#pragma once

// Folders of the application's own files: private to the user (0700), every level it creates.

#include <QString>

namespace quor {

// Creates `folder` and each missing folder above it with mode 0700, then makes `folder` itself
// 0700 should it exist already. False when any step fails.
bool makePrivateFolder(const QString& folder);

}  // namespace quor
