#pragma once

// Writes whether a subtitles session runs into the store shared with the subtitles control
// outside the application, and asks the control to redraw when the flag changed (or when told
// to). Without an app group there is no store: every publish only logs "quick_entry no_app_group".

#include "core/defaults/defaults_suite.h"
#include "core/defaults/user_defaults.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace quor {

class SubtitlesControlPublisher {
 public:
  // `store` may be null; it must outlive the publisher.
  SubtitlesControlPublisher(UserDefaults* store, std::function<void()> reload);

  void publish(bool isOn, bool force);

  std::optional<bool> lastPublished() const { return lastPublished_; }

  // The app group's shared store: the user-defaults suite named after the group ("group." and
  // the identifier the build configuration holds under "QUOR_APP_GROUP"); none without a group.
  static std::unique_ptr<DefaultsSuite> appGroupStore(const std::optional<QString>& appGroup);

  // How the flag is kept: the JSON text of a Boolean.
  static std::optional<bool> readFlag(const UserDefaults& store);

 private:
  UserDefaults* store_;
  std::function<void()> reload_;
  std::optional<bool> lastPublished_{};
};

}  // namespace quor
