// The fast-action settings' rules: the editor's caps, its Save rule and the action it hands on,
// the move destinations, and the dialog card's height cap.

#include "QuorFeatures/assistant/fastactions/fast_action_editing.h"
#include "QuorFeatures/assistant/fastactions/fast_action_moves.h"
#include "QuorFeatures/assistant/fastactions/height_capped_layout.h"

#include <gtest/gtest.h>

#include <QSizeF>

namespace quor {
namespace {

const QString kPair = QString::fromUtf16(u"\U0001F600");  // two UTF-16 units

// The cap counts UTF-16 units, not visible characters, so a cut can fall inside a pair and must
// then drop both halves.
TEST(FastActionEditingTest, CapsCutAtTheLimitWithoutSplittingAPair) {
  struct Case {
    const char* name;
    QString text;
    qsizetype limit;
    qsizetype expectedUnits;
  };
  // The straddling pair takes units 256 and 257, so a plain cut at 256 would keep its first half;
  // the result stops at 255. In the last row 254 letters and the pair make exactly 256, so only
  // the b goes.
  const Case cases[] = {
      {"under the cap", QString(255, u'a'), 256, 255},
      {"at the cap", QString(256, u'a'), 256, 256},
      {"pasted over the name cap", QString(300, u'a'), 256, 256},
      {"pasted over the prompt cap", QString(40000, u'p'), 32000, 32000},
      {"pair straddling the cap", QString(255, u'a') + kPair, 256, 255},
      {"pair ending at the cap", QString(254, u'a') + kPair + u'b', 256, 256},
  };
  for (const Case& c : cases) {
    const QString capped = FastActionEditing::capped(c.text, c.limit);
    EXPECT_EQ(capped.size(), c.expectedUnits) << c.name;
    // Being a prefix shows that capping only removes from the end and alters nothing before it.
    EXPECT_TRUE(c.text.startsWith(capped)) << c.name;
    EXPECT_FALSE(!capped.isEmpty() && capped.back().isHighSurrogate()) << c.name;
  }
  // A text within its cap is left as it is, even one that ends in a lone high surrogate.
  const QString lone = QString(10, u'a') + QChar(0xD83D);
  EXPECT_EQ(FastActionEditing::capped(lone, 256), lone);
}

TEST(FastActionEditingTest, SaveNeedsSomethingBesidesWhiteSpaceInBoth) {
  struct Case {
    QString name;
    QString prompt;
    bool canSave;
  };
  // The blank rows go beyond ASCII: no-break and ideographic spaces, line and paragraph
  // separators, and U+FEFF, which QChar::isSpace does not count as a space. A check built on
  // QString::trimmed alone would therefore let some of these names through.
  const Case cases[] = {
      {"", "", false},
      {"Name", "", false},
      {"", "Prompt", false},
      {" \t\n", "Prompt", false},
      {QString::fromUtf16(u"\u00A0\u3000\uFEFF"), "Prompt", false},
      {"Name", QString::fromUtf16(u"\u2028\u2029\u202F"), false},
      {"x", "y", true},
      // U+200B is no white space here.
      {QString::fromUtf16(u"\u200B"), "y", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FastActionEditing::canSave(c.name, c.prompt), c.canSave)
        << c.name.toStdString() << " / " << c.prompt.toStdString();
  }
}

TEST(FastActionEditingTest, SaveHandsOnTheTypedTextsOrKeepsTheStoredName) {
  // Stored switched off so that the enabled check below proves the flag is carried over; a new
  // action starts switched on.
  const FastAction builtIn{"translate-my", "translate", "Translate to {my_language}",
                           "Translate",    false,       std::nullopt};
  const QString shown = QStringLiteral("Dịch sang Tiếng Việt");
  struct Case {
    const char* name;
    QString typedName;
    QString expectedName;
  };
  const Case cases[] = {
      {"unchanged title keeps the stored name", shown, builtIn.name},
      {"spaces around the title keep it too", QStringLiteral("  ") + shown + QStringLiteral("\n"),
       builtIn.name},
      {"a rename passes the typed text untrimmed", QStringLiteral(" Mine "),
       QStringLiteral(" Mine ")},
  };
  for (const Case& c : cases) {
    // An unknown icon key and the spaces around the prompt pass through unchanged; trimming is
    // left to the model's save.
    const auto edited =
        FastActionEditing::edited(builtIn, shown, c.typedName, QStringLiteral("no-such-icon"),
                                  QStringLiteral(" new prompt "));
    ASSERT_TRUE(edited.has_value()) << c.name;
    EXPECT_EQ(edited->name, c.expectedName) << c.name;
    EXPECT_EQ(edited->id, builtIn.id) << c.name;
    EXPECT_EQ(edited->enabled, builtIn.enabled) << c.name;
    EXPECT_EQ(edited->icon, QStringLiteral("no-such-icon")) << c.name;
    EXPECT_EQ(edited->prompt, QStringLiteral(" new prompt ")) << c.name;
  }

  const FastAction fromLibrary{"lib-7", "chat", "Reply", "Reply to it", true, 7};
  // Editing the prompt must not lose the library id, because the model uses it to tell that a
  // library item was already added.
  const auto kept = FastActionEditing::edited(fromLibrary, QStringLiteral("Reply"),
                                              QStringLiteral("Reply"), "chat", "Other");
  ASSERT_TRUE(kept.has_value());
  EXPECT_EQ(kept->libraryId, 7);

  const auto fresh = FastActionEditing::edited(std::nullopt, QString(), QStringLiteral("Name"),
                                               QStringLiteral("quiz"), QStringLiteral("Prompt"));
  ASSERT_TRUE(fresh.has_value());
  // A new action leaves with an empty id, which the model's save replaces with a generated one.
  EXPECT_EQ(*fresh, (FastAction{"", "quiz", "Name", "Prompt", true, std::nullopt}));
  // Without an original the name is never the "stored" one, even when it equals the shown name.
  EXPECT_FALSE(FastActionEditing::keepsStoredName(std::nullopt, QString(), QString()));

  // A blank name gives no action at all, the same rule as canSave.
  EXPECT_FALSE(FastActionEditing::edited(builtIn, shown, QStringLiteral(" "), "quiz", "p"));
}

TEST(FastActionMovesTest, DestinationsFollowTheMoveConvention) {
  struct Case {
    qsizetype index;
    qsizetype count;
    std::optional<qsizetype> up;
    std::optional<qsizetype> down;
  };
  // A destination is a gap in the list as it stands before the row is taken out. Row 1 of 3 goes
  // up to gap 0 and down to gap 3, which is index + 2, because gap 2 lies directly below the row
  // and would leave it in place.
  const Case cases[] = {
      {0, 1, std::nullopt, std::nullopt},  // a single row offers neither
      {0, 3, std::nullopt, 2},
      {1, 3, 0, 3},
      {2, 3, 1, std::nullopt},
      {49, 50, 48, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FastActionMoves::upDestination(c.index), c.up) << c.index << " of " << c.count;
    EXPECT_EQ(FastActionMoves::downDestination(c.index, c.count), c.down)
        << c.index << " of " << c.count;
  }
  // A drag to the row's own place moves nothing; down counts the places before the move.
  EXPECT_EQ(FastActionMoves::dragDestination(1, 1), 1);
  // Row 0 dropped on row 2 has to land after it, so the destination is gap 3; dragging upwards,
  // the target row's index serves as it is.
  EXPECT_EQ(FastActionMoves::dragDestination(0, 2), 3);
  EXPECT_EQ(FastActionMoves::dragDestination(2, 0), 0);
}

TEST(HeightCappedLayoutTest, MeasuresTheChildsIdealHeightUnderTheCap) {
  // Echoes the proposed width, or 333 when there is none, so the expected sizes reveal which width
  // the layout passed on.
  const auto child = [](double height) {
    return [height](std::optional<double> width) { return QSizeF(width.value_or(333), height); };
  };
  struct Case {
    const char* name;
    HeightCappedLayout::Proposal proposal;
    double maxHeight;
    double childHeight;
    QSizeF expected;
  };
  // The height is the smallest of the child's height, the cap and the proposed height, if there is
  // one. A child of 300 with 200 proposed gives 200, and a child of 900 with no height proposed
  // gives the cap of 660.
  const Case cases[] = {
      {"short content", {500, 700}, 660, 300, {500, 300}},
      {"tall content", {500, 700}, 660, 900, {500, 660}},
      {"no width proposed", {std::nullopt, 700}, 660, 300, {333, 300}},
      {"no height proposed", {500, std::nullopt}, 660, 900, {500, 660}},
      {"proposal below the cap", {500, 200}, 660, 300, {500, 200}},
      {"no room at all", {500, 30}, 0, 300, {500, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HeightCappedLayout::measure(c.proposal, c.maxHeight, child(c.childHeight)),
              c.expected)
        << c.name;
  }
  // An empty measuring function stands for a card without a child and must not be called.
  EXPECT_EQ(HeightCappedLayout::measure({500, 700}, 660, {}), QSizeF(0, 0));
}

TEST(HeightCappedLayoutTest, TheCardKeepsTwentyPointsOfSpaceAndAtMost560Wide) {
  // Both sizes lose 20 on each side and stop at zero: 700 - 40 = 660, while 30 - 40 would be
  // negative and gives 0. The width is then limited as well, so 1200 - 40 = 1160 becomes 560.
  EXPECT_EQ(AssistantDialogFrame::maxHeight(700), 660);
  EXPECT_EQ(AssistantDialogFrame::maxHeight(40), 0);
  EXPECT_EQ(AssistantDialogFrame::maxHeight(30), 0);
  EXPECT_EQ(AssistantDialogFrame::cardWidth(500), 460);
  EXPECT_EQ(AssistantDialogFrame::cardWidth(1200), 560);
  EXPECT_EQ(AssistantDialogFrame::cardWidth(20), 0);
}

}  // namespace
}  // namespace quor
