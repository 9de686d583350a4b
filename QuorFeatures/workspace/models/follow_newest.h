#pragma once

// Whether the transcript keeps its newest line in view. Scrolling up by hand stops following;
// scrolling back to within 28 points of the bottom, the jump button or a cleared transcript
// resumes it. While user scrolls are in progress no automatic scroll happens; reports may
// overlap (a live scroll and wheel follow-ups), so they are counted and the last to end
// performs the deferred scroll. While the list holds its place (a row of it has the keyboard,
// the pointer rests on a row's actions) it does not follow; letting go follows again when the
// list followed as it began holding, or the user scrolled back to the bottom meanwhile, unless
// the user scrolled up since. The jump button resumes following at any time.

#include "QuorFeatures/workspace/models/scroll_metrics.h"

#include <cstddef>
#include <functional>

namespace quor {

class FollowNewest {
 public:
  static constexpr double kNearBottom = 28;

  // Scrolls the bottom anchor into view, without animation.
  explicit FollowNewest(std::function<void()> scrollToBottom);

  bool followsNewest() const { return follows_; }
  bool userScrolling() const { return scrolling_ > 0; }
  // Called when following changes (shows or hides the jump button).
  std::function<void()> onFollowingChanged = [] {};

  // Something that can move the bottom changed: new rows, a growing live line, a resize.
  void contentChanged();
  void segmentCountChanged(std::size_t count);
  void jumpToLatest();
  // Holding stops following at once; scrolling down to the bottom meanwhile does not resume it
  // before letting go.
  void setHolding(bool holding);
  bool holding() const { return holding_; }

  void began();
  void scrolled(const ScrollMetrics& previous, const ScrollMetrics& current);
  void ended();
  void stopped();

 private:
  void setFollows(bool follows);
  void scrollIfFollowing();

  std::function<void()> scrollToBottom_;
  bool follows_ = true;
  bool holding_ = false;
  // Whether letting go of the place follows again.
  bool resumes_ = false;
  std::size_t scrolling_ = 0;
};

}  // namespace quor
