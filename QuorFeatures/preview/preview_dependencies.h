#pragma once

// The record of services for design-time previews: no network, no account, no capture. Audio is
// silence, the speech channel replays the bundled conversation, backend calls go to a host that
// never resolves and carry no identity, and the settings and the app configuration live in
// suites of their own that no other run shares. Nothing in the running application builds it.

#include "QuorFeatures/dependencies/dependencies.h"
#include "core/async/clock.h"

#include <QString>

#include <expected>

namespace quor {

// What a preview record could not be built without.
enum class PreviewUnavailable { settingsSuite, configSuite, recording };
QString toString(PreviewUnavailable reason);

// The host of every preview address (a reserved name that never resolves).
inline constexpr char kPreviewHost[] = "preview.invalid";

// Builds it on the calling thread, which becomes the settings store's. The clock paces the
// silent sources and the replay and must outlive the record; tests pass a manual one. The two
// user-defaults suites are removed again once the last copy of the record lets go of them.
std::expected<Dependencies, PreviewUnavailable> makePreviewDependencies(
    Clock& clock = ContinuousClock::shared());

}  // namespace quor
