// A late library that is not there, and one that lacks a call: the calls are null and what is
// missing is named.

#include "core/library/late_library.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quor {
namespace {

// The pointers a callback fills through resolve; they start out null.
struct Calls {
  double (*cosine)(double) = nullptr;
  double (*absent)(double) = nullptr;
};

TEST(LateLibrary, NamesTheMissingLibrary) {
  const auto& loaded = lateCalls<Calls>("libquor-absent.so.0", [](LateLibrary& library, Calls& c) {
    return library.resolve(c.cosine, "cos");
  });
  EXPECT_EQ(loaded.calls, nullptr);
  EXPECT_TRUE(loaded.missing.starts_with("library missing: libquor-absent.so.0 ("))
      << loaded.missing;
  // This wording comes from the system's dynamic loader, passed on inside the parentheses.
  EXPECT_NE(loaded.missing.find("cannot open shared object file"), std::string::npos)
      << loaded.missing;
}

TEST(LateLibrary, NamesTheFirstMissingCallAndKeepsTheOthersApart) {
  const auto& loaded = lateCalls<Calls>("libm.so.6", [](LateLibrary& library, Calls& c) {
    // The && stops at the first call that cannot be resolved, and that is the one the message
    // names.
    return library.resolve(c.cosine, "cos") && library.resolve(c.absent, "quor_absent_call");
  });
  EXPECT_EQ(loaded.calls, nullptr);
  EXPECT_EQ(loaded.missing, "library missing: libm.so.6 has no quor_absent_call");

  // Same library and same Calls type as above but another callback, so the earlier failure must
  // not be handed out here.
  const auto& whole = lateCalls<Calls>(
      "libm.so.6", [](LateLibrary& library, Calls& c) { return library.resolve(c.cosine, "cos"); });
  ASSERT_NE(whole.calls, nullptr);
  EXPECT_EQ(whole.missing, "");
  EXPECT_EQ(whole.calls->cosine(0), 1.0);
}

TEST(LateLibrary, ALibraryThatRefusesToStartSaysSo) {
  const auto& loaded = lateCalls<Calls>("libm.so.6", [](LateLibrary& library, Calls& c) {
    // Every call resolves, but cos(0) is 1, so the callback returns false with nothing missing.
    // That is reported as a failed start.
    return library.resolve(c.cosine, "cos") && c.cosine(0) == 0.0;
  });
  EXPECT_EQ(loaded.calls, nullptr);
  EXPECT_EQ(loaded.missing, "library failed: libm.so.6 could not be started");
}

}  // namespace
}  // namespace quor
