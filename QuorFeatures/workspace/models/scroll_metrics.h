#pragma once

// A scroll position as the scroll observer reports it, in points.

namespace quor {

struct ScrollMetrics {
  double offset = 0;  // from the top of the content to the top of the visible area
  double contentHeight = 0;
  double containerHeight = 0;
  double stickyDistance = 24;
  bool operator==(const ScrollMetrics&) const = default;
};

}  // namespace quor
