// Linked into every GoogleTest binary: at the end of a run in which nothing failed and some
// cases skipped, prints one line naming them. The test launcher (tests/support/test_launcher.cpp)
// reports the test as skipped when it saw that line and the process then exited 0; GoogleTest's
// own "[  SKIPPED ]" lines are also printed beside failures, hence a line of our own. It is
// printed at exit, after main's objects are gone; what runs after it (LeakSanitizer's check, a
// crash on the way out) still decides the exit status, and so the failure it finds shows.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string& skippedLine() {
  static std::string line;
  return line;
}

void printSkipped() {
  if (skippedLine().empty()) return;
  std::fflush(stdout);
  std::fprintf(stdout, "\n%s\n", skippedLine().c_str());
  std::fflush(stdout);
}

// The reason GTEST_SKIP() gave, on one line.
std::string reasonOf(const testing::TestResult& result) {
  for (int i = 0; i < result.total_part_count(); ++i) {
    const testing::TestPartResult& part = result.GetTestPartResult(i);
    if (!part.skipped()) continue;
    std::string reason = part.message();
    for (char& c : reason)
      if (c == '\n') c = ' ';
    return reason;
  }
  return {};
}

class SkipReport final : public testing::EmptyTestEventListener {
  void OnTestProgramEnd(const testing::UnitTest& unit) override {
    if (!unit.Passed() || unit.skipped_test_count() == 0) return;
    std::string line = "QUOR_SKIPPED " + std::to_string(unit.skipped_test_count()) + ":";
    for (int s = 0; s < unit.total_test_suite_count(); ++s) {
      const testing::TestSuite& suite = *unit.GetTestSuite(s);
      for (int t = 0; t < suite.total_test_count(); ++t) {
        const testing::TestInfo& info = *suite.GetTestInfo(t);
        if (!info.should_run() || !info.result()->Skipped()) continue;
        line += std::string(" ") + suite.name() + "." + info.name() + " (" +
                reasonOf(*info.result()) + ")";
      }
    }
    skippedLine() = line;
    std::atexit(printSkipped);
  }
};

[[maybe_unused]] const bool registered = [] {
  testing::UnitTest::GetInstance()->listeners().Append(new SkipReport);
  return true;
}();

}  // namespace
