#include "follow_newest.h"

#include <algorithm>

namespace quor {

FollowNewest::FollowNewest(std::function<void()> scrollToBottom)
    : scrollToBottom_(std::move(scrollToBottom)) {}

void FollowNewest::setFollows(bool follows) {
  if (follows_ == follows) return;
  follows_ = follows;
  if (onFollowingChanged) onFollowingChanged();
}

void FollowNewest::scrollIfFollowing() {
  if (follows_ && scrolling_ == 0 && scrollToBottom_) scrollToBottom_();
}

void FollowNewest::contentChanged() { scrollIfFollowing(); }

void FollowNewest::segmentCountChanged(std::size_t count) {
  if (count == 0) setFollows(true);
}

void FollowNewest::jumpToLatest() {
  setFollows(true);
  if (scrollToBottom_) scrollToBottom_();
}

void FollowNewest::setHolding(bool holding) {
  holding_ = holding;
  if (holding_) setFollows(false);
}

void FollowNewest::began() { ++scrolling_; }

void FollowNewest::scrolled(const ScrollMetrics& previous, const ScrollMetrics& current) {
  const double previousMax = previous.contentHeight - previous.containerHeight;
  const double currentMax = current.contentHeight - current.containerHeight;
  const double limit = std::max(0.0, std::min(previousMax, currentMax));
  const double before = std::clamp(previous.offset, 0.0, limit);
  const double after = std::clamp(current.offset, 0.0, limit);
  // A step that stays inside the rubber band beyond either end changes nothing.
  if (after < before) {
    setFollows(false);
  } else if (!holding_ && after > before &&
             current.offset >= std::max(0.0, currentMax) - kNearBottom) {
    setFollows(true);
  }
}

void FollowNewest::ended() {
  if (scrolling_ > 0) --scrolling_;
  scrollIfFollowing();
}

void FollowNewest::stopped() { scrolling_ = 0; }

}  // namespace quor
