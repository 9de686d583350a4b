/*
 * Follows a quick action along the path its data takes: stored JSON is read leniently into a
 * FastActionDraft, FastActionRules::normalize turns drafts into valid FastAction values, and
 * resolveTokens and buildMessage turn a prompt into the text to send. FastAction also has a strict
 * decoder of its own, which is checked apart from the draft path. The built-in list is both a
 * subject and an input here, so editing a built-in prompt can fail the tests of several rules.
 * Many tests are tables run through one loop, which print the case's name or JSON on failure.
 */
#include "core/assistant/fast_action.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>

namespace quor {

// GoogleTest finds this overload by argument-dependent lookup, so it sits beside FastAction in
// quor and not in the unnamed namespace below. A failed comparison then shows the action as JSON
// instead of raw bytes.
void PrintTo(const FastAction& a, std::ostream* os) { *os << json::dump(a.toJson()).toStdString(); }

namespace {

// The parse result is dereferenced unchecked, so the text has to be valid JSON.
Json parsed(const char* text) { return *json::parse(QByteArray(text)); }

// The icon, name and prompt are fixed and valid, so when a draft is dropped or switched off, the
// cause is its id, its flag or its place in the list. They match the texts in action(), which lets
// the output of normalize be compared with it directly.
FastActionDraft draft(const QString& id, std::optional<bool> enabled = true) {
  return FastActionDraft{id,
                         QStringLiteral("quiz"),
                         QStringLiteral("Name"),
                         QStringLiteral("Prompt"),
                         enabled,
                         std::nullopt};
}

FastAction action(const QString& id, bool enabled) {
  return FastAction{id,
                    QStringLiteral("quiz"),
                    QStringLiteral("Name"),
                    QStringLiteral("Prompt"),
                    enabled,
                    std::nullopt};
}

// The length counts UTF-16 units, as QString does, and the limits below are measured in the same
// unit.
QString repeated(char c, qsizetype n) { return QString(n, QLatin1Char(c)); }

// U+1F600, one surrogate pair.
const QString kEmoji = QString::fromUtf16(u"\U0001F600");

// The draft reader fails only when the value is not an object. A member of the wrong type reads as
// absent, so one damaged member does not cost the others.
TEST(FastActionDraft, ReadsEveryMemberOrLeavesItAbsent) {
  struct Case {
    const char* json;
    FastActionDraft expected;
  };
  // The fourth row shows that types are not converted into each other: 1 is not taken as true, nor
  // true as a library id. Fractions and 1e300 are kept as doubles at this stage, because judging
  // them is left to normalize.
  const Case cases[] = {
      {R"({"id":"a","icon":"i","name":"n","prompt":"p","enabled":true,"libraryId":12})",
       {"a", "i", "n", "p", true, 12.0}},
      {R"({})", {}},
      {R"({"id":null,"icon":5,"name":true,"prompt":["p"],"enabled":"yes","libraryId":"12"})", {}},
      {R"({"enabled":1,"libraryId":true})", {}},
      {R"({"libraryId":12.5,"other":"ignored"})", {.libraryId = 12.5}},
      {R"({"libraryId":1e300})", {.libraryId = 1e300}},
      {R"({"libraryId":-3})", {.libraryId = -3.0}},
  };
  for (const Case& c : cases) {
    auto d = FastActionDraft::fromJson(parsed(c.json));
    ASSERT_TRUE(d.has_value()) << c.json;
    EXPECT_EQ(*d, c.expected) << c.json;
  }
  for (const char* notObject : {"[]", "\"a\"", "null", "3", "true"})
    EXPECT_FALSE(FastActionDraft::fromJson(parsed(notObject)).has_value()) << notObject;
}

// The strict counterpart of the draft reader: a missing, null or mistyped required member fails
// the whole object. An empty icon still passes, since only its type is checked.
TEST(FastAction, OwnDecoderIsStrict) {
  const Json full = parsed(R"({"id":"a","icon":"","name":"n","prompt":"p","enabled":false})");
  auto a = FastAction::fromJson(full);
  ASSERT_TRUE(a.has_value());
  EXPECT_EQ(*a, (FastAction{"a", "", "n", "p", false, std::nullopt}));

  // Every variant starts from a fresh copy of the full object, so one member at a time is at
  // fault. The number 1 is a wrong type for all five keys, enabled included.
  for (const char* key : {"id", "icon", "name", "prompt", "enabled"}) {
    Json missing = full;
    missing.erase(key);
    EXPECT_FALSE(FastAction::fromJson(missing).has_value()) << "without " << key;
    Json wrong = full;
    wrong[key] = 1;
    EXPECT_FALSE(FastAction::fromJson(wrong).has_value()) << key << " as a number";
    Json null = full;
    null[key] = nullptr;
    EXPECT_FALSE(FastAction::fromJson(null).has_value()) << key << " null";
  }

  struct Id {
    const char* json;
    std::optional<std::int64_t> expected;  // none: the object fails
  };
  // The strict decoder wants a JSON integer that fits in 64 signed bits. 12.0 is refused because
  // the parser stores it as a floating-point number, although normalize accepts it.
  // 9223372036854775808 is one past the largest value and has to fail rather than wrap round to
  // the smallest.
  const Id ids[] = {{"12", 12},
                    {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
                    {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
                    {"9223372036854775808", std::nullopt},
                    {"12.0", std::nullopt},
                    {"12.5", std::nullopt},
                    {"\"12\"", std::nullopt},
                    {"true", std::nullopt}};
  for (const Id& c : ids) {
    Json o = full;
    o["libraryId"] = parsed(c.json);
    auto r = FastAction::fromJson(o);
    EXPECT_EQ(r.has_value(), c.expected.has_value()) << c.json;
    // Keeps a failed decode from being dereferenced; a mismatch has already been reported by the
    // expectation above.
    if (r && c.expected) {
      EXPECT_EQ(r->libraryId, c.expected) << c.json;
    }
  }
  // A null libraryId counts as absent, unlike a null in one of the five required members.
  Json nullId = full;
  nullId["libraryId"] = nullptr;
  ASSERT_TRUE(FastAction::fromJson(nullId).has_value());
  EXPECT_FALSE(FastAction::fromJson(nullId)->libraryId.has_value());

  EXPECT_FALSE(FastAction::fromJson(parsed("[]")).has_value());
}

// Checks that what toJson writes can be read by both readers, the strict decoder and the draft
// path.
TEST(FastAction, RoundTripsAndWritesLibraryIdOnlyWhenPresent) {
  const FastAction without{"x", "quiz", "n", "p", true, std::nullopt};
  const FastAction with{"lib-9", "", "n", "p", false, std::int64_t{9}};
  EXPECT_FALSE(without.toJson().contains("libraryId"));
  EXPECT_EQ(without.toJson().size(), 5u);
  // The number has to be written as an integer: a 9.0 in the file would be refused by the strict
  // decoder.
  EXPECT_TRUE(with.toJson()["libraryId"].is_number_integer());
  for (const FastAction& a : {without, with}) {
    // Goes through text rather than the Json object in memory, so the number types are those a
    // parser gives.
    const Json written = *json::parse(json::dump(a.toJson()));
    EXPECT_EQ(FastAction::fromJson(written), a);
    const auto d = FastActionDraft::fromJson(written);
    ASSERT_TRUE(d.has_value());
    // The normalized result equals the original only because these texts have no outer whitespace
    // and stay under the limits; otherwise normalize would change them.
    EXPECT_EQ(FastActionRules::normalize({*d}), QList<FastAction>{a});
  }
  // The built-ins keep the trailing space of their prompts here, because the strict decoder does
  // not trim. The draft path does, as the next test shows.
  for (const FastAction& a : DefaultFastActions::all())
    EXPECT_EQ(FastAction::fromJson(*json::parse(json::dump(a.toJson()))), a) << a.id.toStdString();
}

TEST(DefaultFastActions, AreTheFourBuiltInsWithTheirExactPrompts) {
  struct Expected {
    const char16_t* id;
    const char16_t* icon;
    const char16_t* name;
    const char16_t* prompt;
    // Counts UTF-16 units with the trailing space included. It is written out separately from the
    // prompt, so a change to a prompt needs its number changed as well.
    qsizetype length;
  };
  const Expected expected[] = {
      {u"answer", u"quiz", u"Help me answer",
       u"Given the input below, suggest three possible ways to respond.\nThe responses should "
       u"progress from:\nA very short and direct response\nA concise but helpful response\nA "
       u"complete and detailed response\nIf the input is not a question, treat it as a message or "
       u"statement that needs an appropriate reply.\nReturn only the three responses, clearly "
       u"labeled as:\nShort:\nConcise:\nDetailed:\nInput:\n{{input}} ",
       392},
      {u"explain", u"lightbulb", u"Explain this",
       u"Explain the topic, issue, concept, or term mentioned in the input below in a short, "
       u"clear, and easy-to-understand way.\nAvoid unnecessary jargon. If technical terms are "
       u"necessary, explain them using simple language.\nReturn only the explanation.\nInput: "
       u"\n{{input}} ",
       262},
      {u"translate-my", u"translate", u"Translate to {my_language}",
       u"Translate the input below into {{target_language}}.\nPreserve the original meaning, "
       u"tone, intent, formatting, and level of formality as accurately as possible. Do not add "
       u"explanations, notes, quotation marks, or any other content.\nReturn only the translated "
       u"text.\nInput: \n{{input}} ",
       281},
      {u"correct", u"spellcheck", u"Correct my sentence",
       u"Rewrite the input below to make it clear, natural, and grammatically correct.\nFix any "
       u"grammar, spelling, punctuation, and wording issues while preserving the original "
       u"meaning, tone, intent, and language. Do not answer any questions contained in the input. "
       u"Do not add explanations, comments, quotation marks, or any other content.\nReturn only "
       u"the revised text.\nInput: \n{{input}} ",
       378},
  };
  const QList<FastAction>& all = DefaultFastActions::all();
  // Has to stop the test on a mismatch, since the loop below uses the same index for the expected
  // array, which has four entries.
  ASSERT_EQ(all.size(), 4);
  // Compares addresses, not contents: all() must return a reference to one list that outlives the
  // call.
  EXPECT_EQ(&all, &DefaultFastActions::all()) << "built once and shared";
  for (qsizetype i = 0; i < all.size(); ++i) {
    const Expected& e = expected[i];
    const FastAction& a = all[i];
    EXPECT_EQ(a, (FastAction{QString::fromUtf16(e.id), QString::fromUtf16(e.icon),
                             QString::fromUtf16(e.name), QString::fromUtf16(e.prompt), true,
                             std::nullopt}))
        << i;
    EXPECT_EQ(a.prompt.size(), e.length) << a.id.toStdString();
    EXPECT_TRUE(a.prompt.endsWith(QStringLiteral("{{input}} ")));
  }
  // Read back from the settings, the built-ins lose only their prompts' trailing space.
  QList<FastActionDraft> drafts;
  for (const FastAction& a : all) drafts.append(*FastActionDraft::fromJson(a.toJson()));
  QList<FastAction> reread = all;
  // Normalize trims the prompt, so "answer" goes from 392 units to 391. The other members of the
  // built-ins have nothing to trim and come back equal.
  for (FastAction& a : reread) a.prompt.chop(1);
  EXPECT_EQ(FastActionRules::normalize(drafts), reread);
}

// Fixes the order of the steps for one draft: trim the texts, drop the draft if the id, name or
// prompt is missing or blank or the icon is missing, and only then compare its id with those
// already taken.
TEST(FastActionRules, NormalizeDropsTrimsAndCuts) {
  using D = FastActionDraft;
  struct Case {
    const char* what;
    QList<D> drafts;
    QList<FastAction> expected;
  };
  // In the second row all three ids trim to "answer", so the first is taken and two are dropped.
  // In the third, the draft with the blank name is dropped before its id is recorded, so the later
  // "a" with icon "j" survives. The trimmed set takes U+3000, U+FEFF, U+2003, U+00A0 and U+205F
  // but keeps U+0085 and U+200B. QString::trimmed() cannot stand in for it, as it removes U+0085
  // and keeps U+FEFF.
  const Case cases[] = {
      {"empty", {}, {}},
      {"ids equal after trimming count once",
       {draft("answer"), draft(" answer"), draft("answer\n")},
       {{"answer", "quiz", "Name", "Prompt", true, std::nullopt}}},
      {"a blank name does not reserve its id",
       {D{"a", "i", "   ", "p", true, {}}, D{"a", "j", "n", "p", false, {}}},
       {{"a", "j", "n", "p", false, std::nullopt}}},
      {"a prompt blank after trimming drops the draft",
       {D{"a", "i", "n", QString::fromUtf16(u"\u3000\n\uFEFF"), true, {}}},
       {}},
      {"an id blank after trimming drops the draft", {draft(" \t ")}, {}},
      {"a missing icon drops the draft, an empty one does not",
       {D{"a", std::nullopt, "n", "p", true, {}}, D{"b", "", "n", "p", true, {}}},
       {{"b", "", "n", "p", true, std::nullopt}}},
      {"a missing text drops the draft",
       {D{std::nullopt, "i", "n", "p", true, {}}, D{"a", "i", std::nullopt, "p", true, {}},
        D{"b", "i", "n", std::nullopt, true, {}}},
       {}},
      {"texts are trimmed with the shared set only",
       {D{QString::fromUtf16(u"\u2003id\u00A0"),
          QString::fromUtf16(u" quiz\u0085"),
          QString::fromUtf16(u"\u205Fname "),
          QString::fromUtf16(u"\tprompt\u200B"),
          false,
          {}}},
       {{"id", QString::fromUtf16(u"quiz\u0085"), "name", QString::fromUtf16(u"prompt\u200B"),
         false, std::nullopt}}},
      {"enabled only when present and true",
       {draft("a", std::nullopt), draft("b", false), draft("c", true)},
       {action("a", false), action("b", false), action("c", true)}},
  };
  for (const Case& c : cases) EXPECT_EQ(FastActionRules::normalize(c.drafts), c.expected) << c.what;
}

// Two separate caps apply: the list stops at fifty actions, while a fifth enabled action stays in
// the list but is switched off.
TEST(FastActionRules, NormalizeCapsTheListAndTheEnabledActions) {
  QList<FastActionDraft> sixty;
  // The drafts are disabled so that the cap on enabled actions plays no part in this half.
  for (int i = 0; i < 60; ++i) sixty.append(draft(QString::number(i), false));
  const QList<FastAction> fifty = FastActionRules::normalize(sixty);
  ASSERT_EQ(fifty.size(), 50);
  EXPECT_EQ(fifty.front().id, "0");
  EXPECT_EQ(fifty.back().id, "49");

  QList<FastActionDraft> six;
  for (int i = 0; i < 6; ++i) six.append(draft(QString::number(i)));
  const QList<FastAction> four = FastActionRules::normalize(six);
  ASSERT_EQ(four.size(), 6);
  // Earlier drafts win the places: indexes 0 to 3 stay enabled, while 4 and 5 are kept with
  // enabled set to false.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(four[i].enabled, i < 4) << i;

  // A skipped enabled draft (a repeated id) does not use up one of the four.
  const QList<FastAction> skipped = FastActionRules::normalize(
      {draft("a"), draft("a"), draft("a"), draft("b"), draft("c"), draft("d")});
  // Six drafts come in and the two repeats of "a" are dropped, which leaves a, b, c and d.
  // Counting the repeats would have used up the four places before "c".
  ASSERT_EQ(skipped.size(), 4);
  for (const FastAction& a : skipped) EXPECT_TRUE(a.enabled) << a.id.toStdString();

  // Drafts past the fiftieth taken one are not looked at, even when they would be dropped.
  QList<FastActionDraft> withBad;
  for (int i = 0; i < 50; ++i) withBad.append(draft(QString::number(i), false));
  withBad.append(draft("late"));
  EXPECT_EQ(FastActionRules::normalize(withBad).size(), 50);
}

// The limits are 128 units for the id, 64 for the icon, 256 for the name and 32000 for the prompt.
// A cut that would end on a high surrogate goes one unit further back, because half a pair is not
// valid text.
TEST(FastActionRules, NormalizeCutsToTheLimitsWithoutSplittingAPair) {
  struct Case {
    const char* what;
    QString id, icon, name, prompt;
    QString expectedId, expectedIcon, expectedName, expectedPrompt;
  };
  const QString p128 = repeated('i', 127) + kEmoji;  // unit 128 is a high surrogate
  // The second id has 127 letters and a pair, 129 units; a cut at 128 would keep half the emoji,
  // so 127 remain. In the icon row the cut at 64 falls before the pair and needs no correction.
  // The last prompt has 32002 units with its two leading spaces, and cutting before trimming would
  // leave only 31998 letters.
  const Case cases[] = {
      {"ids of 200 letters keep 128", repeated('a', 200), "i", "n", "p", repeated('a', 128), "i",
       "n", "p"},
      {"a pair across the id's limit is dropped whole", p128, "i", "n", "p", repeated('i', 127),
       "i", "n", "p"},
      {"names keep 256", "a", "i", repeated('n', 300), "p", "a", "i", repeated('n', 256), "p"},
      {"icons keep 64", "a", repeated('c', 65) + kEmoji, "n", "p", "a", repeated('c', 64), "n",
       "p"},
      {"prompts keep 32000", "a", "i", "n", repeated('p', 31999) + kEmoji, "a", "i", "n",
       repeated('p', 31999)},
      {"the cut comes after trimming", "a", "i", "n", QStringLiteral("  ") + repeated('p', 32000),
       "a", "i", "n", repeated('p', 32000)},
  };
  for (const Case& c : cases) {
    const auto out = FastActionRules::normalize(
        {FastActionDraft{c.id, c.icon, c.name, c.prompt, true, std::nullopt}});
    // An assertion, because out[0] is read below and a dropped draft would leave the list empty.
    ASSERT_EQ(out.size(), 1) << c.what;
    EXPECT_EQ(out[0].id, c.expectedId) << c.what;
    EXPECT_EQ(out[0].icon, c.expectedIcon) << c.what;
    EXPECT_EQ(out[0].name, c.expectedName) << c.what;
    EXPECT_EQ(out[0].prompt, c.expectedPrompt) << c.what;
  }
  // The id is compared after the cut.
  const auto twice = FastActionRules::normalize(
      {draft(repeated('a', 130)), draft(repeated('a', 128) + QStringLiteral("zz"))});
  // The ids differ only after unit 128, so both become the same 128 letters and the second draft
  // is dropped. Comparing before the cut would let two actions share an id.
  EXPECT_EQ(twice.size(), 1) << "both cut to the same id";
}

// The draft holds the id as a double, and normalize keeps it only when it is whole and fits in 64
// signed bits. A value that fails costs the action its library id, not its place in the list.
TEST(FastActionRules, NormalizeTakesWholeNumbersAsLibraryIds) {
  struct Case {
    const char* json;  // the draft's "libraryId" as stored
    std::optional<std::int64_t> expected;
  };
  // The range is open at the top and closed at the bottom: 2^63 is refused, while -2^63 is a valid
  // id and exact as a double. The largest 64-bit integer rounds up to 2^63 as a double, so a test
  // of "not above the maximum" would let 2^63 through to a conversion that is undefined.
  const Case cases[] = {
      {"12", 12},
      {"12.0", 12},
      {"-4", -4},
      {"0", 0},
      {"1.2e1", 12},
      {"12.5", std::nullopt},
      {"\"12\"", std::nullopt},
      {"1e300", std::nullopt},
      {"-1e300", std::nullopt},
      {"9223372036854775808", std::nullopt},  // 2^63
      {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
      {"18446744073709551615", std::nullopt},
      {"null", std::nullopt},
  };
  for (const Case& c : cases) {
    Json o = parsed(R"({"id":"a","icon":"i","name":"n","prompt":"p","enabled":true})");
    o["libraryId"] = parsed(c.json);
    const auto out = FastActionRules::normalize({*FastActionDraft::fromJson(o)});
    ASSERT_EQ(out.size(), 1) << c.json;
    EXPECT_EQ(out[0].libraryId, c.expected) << c.json;
  }
  // JSON has no way to write these values, so they are set on the draft directly. Converting one
  // to an integer is undefined behaviour in C++, so normalize has to sort them out first.
  for (double d : {std::nan(""), std::numeric_limits<double>::infinity(),
                   -std::numeric_limits<double>::infinity()}) {
    FastActionDraft x = draft("a");
    x.libraryId = d;
    EXPECT_FALSE(FastActionRules::normalize({x})[0].libraryId.has_value()) << d;
  }
}

// The answer is yes when the action is already enabled or when fewer actions than the cap are
// enabled. An unknown id is treated like a disabled action, not as an error.
TEST(FastActionRules, CanEnableUpToTheCap) {
  QList<FastAction> four{action("a", true), action("b", true), action("c", true), action("d", true),
                         action("e", false)};
  for (const char* id : {"a", "b", "c", "d"})
    EXPECT_TRUE(FastActionRules::canEnable(four, id, FastActionRules::maxEnabled)) << id;
  for (const char* id : {"e", "missing"})
    EXPECT_FALSE(FastActionRules::canEnable(four, id, FastActionRules::maxEnabled)) << id;

  QList<FastAction> three = four;
  // With three of four places used, every id passes, including the one that is not in the list.
  three[0].enabled = false;
  for (const char* id : {"a", "b", "c", "d", "e", "missing"})
    EXPECT_TRUE(FastActionRules::canEnable(three, id, FastActionRules::maxEnabled)) << id;

  EXPECT_TRUE(FastActionRules::canEnable({}, "x", 1));
  EXPECT_FALSE(FastActionRules::canEnable({}, "x", 0));
  EXPECT_TRUE(FastActionRules::canEnable(four, "a", 0)) << "an enabled action stays switchable";
}

// An item is recognised by its library id alone. The second call passes 7 again with other texts
// and gets the list back unchanged; it does not update the entry. A new item goes to the end,
// disabled, so adding one cannot exceed the cap on enabled actions.
TEST(FastActionRules, AddLibraryItemOnceAndUnderAFreeId) {
  const QList<FastAction> start = DefaultFastActions::all();
  const auto once = FastActionRules::addLibraryItem(start, 7, "star", "Summarise", "Sum up");
  const auto twice = FastActionRules::addLibraryItem(once, 7, "other", "Other", "Other");
  ASSERT_EQ(twice.size(), start.size() + 1);
  EXPECT_EQ(twice, once);
  EXPECT_EQ(twice.back(), (FastAction{"lib-7", "star", "Summarise", "Sum up", false, 7}));
  EXPECT_EQ(FastActionRules::addLibraryItem(once, 8, "", "n", "p").back().id, "lib-8");

  // A user's own action already called "lib-7" keeps its id; the library item takes the next
  // free one, so that reading the list back keeps both.
  QList<FastAction> own{{"lib-7", "i", "Mine", "p", true, std::nullopt},
                        {"lib-7-2", "i", "Mine too", "p", false, std::int64_t{3}}};
  // The first own action has no library id and the second has 3, so neither counts as item 7
  // already being there. Both "lib-7" and "lib-7-2" are taken, which makes "lib-7-3" the first
  // free id.
  const auto added = FastActionRules::addLibraryItem(own, 7, "star", "Summarise", "Sum up");
  ASSERT_EQ(added.size(), 3);
  EXPECT_EQ(added[2], (FastAction{"lib-7-3", "star", "Summarise", "Sum up", false, 7}));
  QList<FastActionDraft> reread;
  for (const FastAction& a : added) reread.append(*FastActionDraft::fromJson(a.toJson()));
  // Had the new item reused "lib-7", normalize would drop it here as a repeated id.
  EXPECT_EQ(FastActionRules::normalize(reread), added);
}

// Replacement is a single pass over the template, so inserted text is not searched for
// placeholders again. Names must match exactly, in letter case and closing braces; anything else
// stays as written.
TEST(FastActionRules, ResolveTokensReplacesEveryPlaceholderInOrder) {
  struct Case {
    QString templ;
    // Absent and empty differ: with no value {{input}} stays in the text, while an empty string
    // replaces it with nothing.
    std::optional<QString> input;
    QString expected;
  };
  const Case cases[] = {
      {"To {my_language} from {their_language}: {{input}}", std::nullopt,
       "To Vietnamese from English: {{input}}"},
      {"[{{input}}]", QString(), "[]"},
      {"{{target_language}} {my_language}{my_language}", std::nullopt,
       "Vietnamese VietnameseVietnamese"},
      {"{{input}} and {{input}}", QStringLiteral("x"), "x and x"},
      {"{My_language} {{Input}} {my_language", QStringLiteral("x"),
       "{My_language} {{Input}} {my_language"},
      {"{{input}}", QStringLiteral("{my_language} {{target_language}} {{input}}"),
       "{my_language} {{target_language}} {{input}}"},
      {"", QStringLiteral("x"), ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FastActionRules::resolveTokens(c.templ, "Vietnamese", "English", c.input), c.expected)
        << c.templ.toStdString();
}

// Checks the whole way from a prompt and the user's text to the message: the placeholders are
// resolved, the outer whitespace goes, and a prompt without {{input}} gets the text added after a
// blank line.
TEST(FastActionRules, BuildMessage) {
  const QList<FastAction>& all = DefaultFastActions::all();
  const QString answer = all[0].prompt;
  // The 6 is the length of "Input:". The search is case-sensitive, so the earlier lower-case
  // "input" in the prompt is not taken for the label.
  const QString upToInput = answer.left(answer.indexOf(QStringLiteral("Input:")) + 6);
  struct Case {
    const char* what;
    QString prompt, text, expected;
  };
  // In the first row {{input}} becomes empty and trimming the end leaves "Input:". Without an
  // input place, a blank text must not leave the blank line behind, so "Reply\n" gives just
  // "Reply". A prompt counts as empty after trimming too, so " \t" with "hi" sends "hi" alone.
  const Case cases[] = {
      {"a blank text leaves the prompt up to its \"Input:\"", answer,
       QString::fromUtf16(u" \n\u3000"), upToInput},
      {"the text fills the input, trimmed", answer, QStringLiteral("  Where is it?\n"),
       upToInput + QStringLiteral("\nWhere is it?")},
      {"no input place: prompt, a blank line, the text", QStringLiteral(" Reply in {my_language} "),
       QStringLiteral("  hello  "), QStringLiteral("Reply in Vietnamese\n\nhello")},
      {"no input place, blank text", QStringLiteral("Reply\n"), QStringLiteral(" "), "Reply"},
      {"an empty prompt sends the text alone", QString(), QStringLiteral(" hello "), "hello"},
      {"a prompt that resolves to blank sends the text alone", QStringLiteral(" \t"),
       QStringLiteral("hi"), "hi"},
      {"nothing at all", QString(), QStringLiteral(" "), QString()},
      {"twice in the prompt", QStringLiteral("A {{input}} B {{input}}"), QStringLiteral("x"),
       "A x B x"},
      {"placeholders in the text stay", QStringLiteral("Q: {{input}}"),
       QStringLiteral("{my_language}?"), "Q: {my_language}?"},
      {"the translate built-in names the user's language", all[2].prompt,
       QStringLiteral("Xin chào"),
       "Translate the input below into Vietnamese.\nPreserve the original meaning, tone, intent, "
       "formatting, and level of formality as accurately as possible. Do not add explanations, "
       "notes, quotation marks, or any other content.\nReturn only the translated text.\nInput: "
       "\nXin chào"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FastActionRules::buildMessage(c.prompt, c.text, "Vietnamese", "English"), c.expected)
        << c.what;
  // Guards the slice that the first two rows depend on. Were the label gone, indexOf would give -1
  // and the slice would be the first five letters of the prompt.
  EXPECT_TRUE(upToInput.endsWith(QStringLiteral("Detailed:\nInput:")));
}

}  // namespace
}  // namespace quor
