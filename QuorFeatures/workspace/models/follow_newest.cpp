/*
 * Decides whether a list keeps scrolling to its newest entry. User scrolling and holding switch
 * following off or on, while open `began` calls hold back automatic scrolling until `ended` or
 * `stopped`.
 */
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

// Scrolls even during a gesture or a hold, and sets `resumes_` so that letting go keeps following.
void FollowNewest::jumpToLatest() {
  resumes_ = true;
  setFollows(true);
  if (scrollToBottom_) scrollToBottom_();
}

void FollowNewest::setHolding(bool holding) {
  if (holding == holding_) return;
  holding_ = holding;
  if (holding_) {
    // Saved before `setFollows(false)` erases the value to restore.
    resumes_ = follows_;
    setFollows(false);
  } else if (resumes_) {
    setFollows(true);
    scrollIfFollowing();
  }
}

void FollowNewest::began() { ++scrolling_; }

void FollowNewest::scrolled(const ScrollMetrics& previous, const ScrollMetrics& current) {
  const double previousMax = previous.contentHeight - previous.containerHeight;
  const double currentMax = current.contentHeight - current.containerHeight;
  // The smaller range hides movement caused by resizing: if the maximum falls from 600 to 500 and
  // the offset follows, both clamp to 500 and nothing changes.
  const double limit = std::max(0.0, std::min(previousMax, currentMax));
  const double before = std::clamp(previous.offset, 0.0, limit);
  const double after = std::clamp(current.offset, 0.0, limit);
  // A step that stays inside the rubber band beyond either end changes nothing.
  // While the list holds its place, the user's scrolling decides what letting go does.
  if (after < before) {
    resumes_ = false;
    setFollows(false);
  } else if (after > before && current.offset >= std::max(0.0, currentMax) - kNearBottom) {
    resumes_ = true;
    if (!holding_) setFollows(true);
  }
}

void FollowNewest::ended() {
  // An unmatched `ended` must not take the count below zero.
  if (scrolling_ > 0) --scrolling_;
  scrollIfFollowing();
}

void FollowNewest::stopped() { scrolling_ = 0; }

}  // namespace quor
