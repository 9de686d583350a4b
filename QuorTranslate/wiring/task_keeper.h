#pragma once

// Keeps the tasks the wiring starts (launch checks, account clean-ups, device watches) until
// they finish; clearing it, or its end, cancels what is left. GUI thread only.

#include "core/async/task.h"

#include <vector>

namespace quor {

class TaskKeeper {
 public:
  template <TaskBody Body>
  void spawn(Body body) {
    std::erase_if(tasks_, [](const TaskHandle& task) { return task.isFinished(); });
    tasks_.push_back(TaskHandle::start(std::move(body)));
  }
  void clear() { tasks_.clear(); }

 private:
  std::vector<TaskHandle> tasks_;
};

}  // namespace quor
