// What the settings keep of the system-audio permission while sessions run: the settings page's
// system-audio row shows it.

#include "QuorFeatures/settings/models/desktop_settings_store.h"
#include "QuorFeatures/settings/models/settings_store.h"
#include "QuorTranslate/wiring/settings_wiring.h"
#include "core/async/clock.h"
#include "core/localization/localizer.h"
#include "tests/support/offline_live_session.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace quor {
namespace {

// Drives an offline live session through states and audio levels and checks which system-audio
// permission ends up in the desktop settings. The constructor ties session to settings through
// keepSystemAudioPermission; from then on a test sets `heard`, sends updates with state() and
// level(), and reads the result back with stored(). Both settings stores sit on the same in-memory
// defaults, which is how a value can be read again by a store opened later.
struct Rig {
  Rig() {
    // The body runs once the members below are built, so the session and the store exist here. The
    // lambda reads `heard` at the moment it is called, which lets a test flip the flag after the
    // wiring is in place.
    keepSystemAudioPermission(*session, desktop, [this] { return heard; });
  }
  void state(SessionState s) { session->apply({SessionUpdate::State{std::move(s)}}); }
  void level(float rms) { session->apply({SessionUpdate::Level{rms}}); }
  SystemAudioPermission stored() const { return desktop.settings().lastSystemAudioPermission; }
  void store(SystemAudioPermission p) {
    desktop.update([p](DesktopSettings& d) { d.lastSystemAudioPermission = p; });
  }

  // Declaration order matters: both stores take these defaults, and the session takes the
  // settings, the clock and the localizer, so each must be built before its user and outlive it.
  InMemoryDefaults defaults;
  std::shared_ptr<SettingsStore> settings = std::make_shared<SettingsStore>(
      defaults, QString::fromLatin1(SettingsStore::kDefaultsKey), QStringLiteral("macos"));
  DesktopSettingsStore desktop{defaults, QString::fromLatin1(DesktopSettingsStore::kDefaultsKey),
                               AppSettings{}};
  ManualClock clock;
  Localizer localizer{QStringLiteral("en")};
  std::unique_ptr<LiveSessionModel> session =
      testing::makeOfflineLiveSession(settings, clock, &localizer);
  bool heard = false;
};

TEST(SystemAudioPermission, SessionsFindItOutAndTheSettingsKeepIt) {
  using P = SystemAudioPermission;
  struct Case {
    const char* name;
    // Chosen to differ from `after` where a change is expected, so that a wiring that does nothing
    // fails the row.
    P before;
    SessionState state;
    bool heard;
    P after;
  };
  const SessionState live{SessionState::Live{}};
  const std::vector<Case> cases = {
      {"a live capture that heard sound grants it", P::unknown, live, true, P::granted},
      {"also after an earlier refusal", P::denied, live, true, P::granted},
      {"nothing heard yet changes nothing", P::unknown, live, false, P::unknown},
      {"sound before the session is live counts not", P::unknown,
       SessionState{SessionState::Connecting{}}, true, P::unknown},
      {"a failure for lack of it denies it", P::granted,
       SessionState{SessionState::Failed{SessionFailure::permission}}, false, P::denied},
      {"another failure leaves it", P::granted,
       SessionState{SessionState::Failed{SessionFailure::network}}, false, P::granted},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    rig.store(c.before);
    // Set before the updates go in, as the wiring asks for it while handling them.
    rig.heard = c.heard;
    rig.state(c.state);
    // Each row gets the same level, so what separates the first row (granted) from the third
    // (still unknown) is `heard`, not the loudness.
    rig.level(0.2f);
    EXPECT_EQ(rig.stored(), c.after);
  }
}

TEST(SystemAudioPermission, IsGrantedAtTheFirstLevelAfterSoundWasHeardAndKeptAcrossStarts) {
  Rig rig;
  rig.state(SessionState{SessionState::Live{}});
  rig.level(0.1f);
  EXPECT_EQ(rig.stored(), SystemAudioPermission::unknown);
  // A plain flag that notifies nobody: the next level gives the wiring its occasion to ask again.
  rig.heard = true;
  rig.level(0.3f);
  EXPECT_EQ(rig.stored(), SystemAudioPermission::granted);
  rig.state(SessionState{SessionState::Ended{EndReason::user}});
  EXPECT_EQ(rig.stored(), SystemAudioPermission::granted);
  // The store wrote it; a store opened on the same defaults reads it back.
  const DesktopSettingsStore reopened(
      rig.defaults, QString::fromLatin1(DesktopSettingsStore::kDefaultsKey), AppSettings{});
  EXPECT_EQ(reopened.settings().lastSystemAudioPermission, SystemAudioPermission::granted);
}

}  // namespace
}  // namespace quor
