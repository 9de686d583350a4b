/*
 * Checks how size, font, ink and italics are derived from the display settings, and how strictly
 * those settings decode from JSON. The look tests take a default MeetingDisplay, change a few
 * fields and ask look() or classicLook() for the result. The expected numbers therefore pin the
 * defaults too: 35 and 22 come from an untouched object.
 */
#include "QuorFeatures/settings/meeting_display.h"

#include <gtest/gtest.h>

namespace quor {
namespace {

TEST(MeetingDisplay, LookOfEachRole) {
  MeetingDisplay d;
  struct Case {
    CaptionRole role;
    bool isLive;
    bool compact;
    CaptionLook expected;
  };
  using F = MeetingFont;
  const Case cases[] = {
      {CaptionRole::latest, false, false, {35, F::defaultFont, CaptionInk::panelFinal(), false}},
      {CaptionRole::latest, true, false, {35, F::defaultFont, CaptionInk::muted(), false}},
      {CaptionRole::earlier, false, false, {22, F::defaultFont, CaptionInk::muted(), false}},
      {CaptionRole::latest, false, true, {29, F::defaultFont, CaptionInk::panelFinal(), false}},
      {CaptionRole::earlier, true, true, {20, F::defaultFont, CaptionInk::muted(), false}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(d.look(c.role, c.isLive, c.compact), c.expected)
        << static_cast<int>(c.role) << c.isLive << c.compact;
  }
}

TEST(MeetingDisplay, CompactSizesAreClampedThenScaledAndRounded) {
  MeetingDisplay d;
  // 56 and 14 are the ends of the accepted range, so nothing is clamped yet. The compact results
  // fit the ratios of the default sizes: 56 * 29/35 = 46.4 gives 46, and 14 * 20/22 = 12.7 gives
  // 13.
  d.latest.size = 56;
  d.earlier.size = 14;
  EXPECT_EQ(d.look(CaptionRole::latest, false, true).size, 46);
  EXPECT_EQ(d.look(CaptionRole::earlier, false, true).size, 13);
  d.latest.size = 80;
  EXPECT_EQ(d.look(CaptionRole::latest, false, false).size, 56);
  // The order matters: 80 is cut to 56 and then scaled to 46. Scaling first would give about 66,
  // which the limit would turn into 56.
  EXPECT_EQ(d.look(CaptionRole::latest, false, true).size, 46);
  d.latest.size = 3;
  EXPECT_EQ(d.look(CaptionRole::latest, false, false).size, 14);
}

TEST(MeetingDisplay, ColouredCaptionsUseThePaletteAndItalicOnlyWhileLive) {
  MeetingDisplay d;
  d.latest.colour = MeetingColour::teal;
  d.earlier.colour = MeetingColour::red;
  EXPECT_EQ(d.look(CaptionRole::latest, true, false).ink, CaptionInk::palette(MeetingColour::teal));
  EXPECT_TRUE(d.look(CaptionRole::latest, true, false).italic);
  EXPECT_FALSE(d.look(CaptionRole::latest, false, false).italic);
  EXPECT_EQ(d.look(CaptionRole::earlier, true, false).ink, CaptionInk::palette(MeetingColour::red));
  EXPECT_FALSE(d.look(CaptionRole::earlier, true, false).italic);
}

TEST(MeetingDisplay, ClassicRows) {
  MeetingDisplay d;
  const ClassicRowLook earlierFinal = d.classicLook(false, false, false);
  EXPECT_EQ(earlierFinal.translation.size, 22);
  EXPECT_EQ(earlierFinal.translation.ink, CaptionInk::panelFinal());
  EXPECT_EQ(earlierFinal.original.size, 17);
  EXPECT_EQ(earlierFinal.original.ink, CaptionInk::muted());
  EXPECT_EQ(d.classicLook(false, true, false).translation.ink, CaptionInk::muted());
  d.earlier.size = 14;
  // In proportion to 22 and 17 this would be 10.8, so 12 shows that a small original line stops
  // shrinking earlier.
  EXPECT_EQ(d.classicLook(false, false, false).original.size, 12);
}

TEST(MeetingDisplay, StrictDecodingRoundTripsAndRefusesBadMembers) {
  MeetingDisplay d;
  d.earlier = {18.5, MeetingFont::monospace, MeetingColour::purple};
  d.scrollSync = false;
  EXPECT_EQ(MeetingDisplay::fromJson(d.toJson()), d);

  // Each bad document starts from a valid one and breaks a single member, so a refusal can have no
  // other cause.
  Json badLayout = d.toJson();
  badLayout["layout"] = "grid";
  EXPECT_FALSE(MeetingDisplay::fromJson(badLayout).has_value());
  Json noColour = d.toJson();
  noColour["latest"].erase("colour");
  EXPECT_FALSE(MeetingDisplay::fromJson(noColour).has_value());
  Json wrongType = d.toJson();
  wrongType["scrollSync"] = 1;
  EXPECT_FALSE(MeetingDisplay::fromJson(wrongType).has_value());
}

}  // namespace
}  // namespace quor
