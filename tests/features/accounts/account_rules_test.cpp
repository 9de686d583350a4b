// The forms' input rules, the delete keyword and the account texts.

#include "QuorFeatures/accounts/account_rules.h"
#include "QuorFeatures/accounts/account_formatting.h"
#include "QuorFeatures/accounts/auth_forms.h"

#include <gtest/gtest.h>

namespace quor {
namespace {

// The login name is trimmed and must not be blank, but its form is not checked. The password needs
// six characters and is not trimmed, so six spaces pass and "secre" with five does not. A true
// last argument blocks any input.
TEST(LoginForm, CanSubmit) {
  EXPECT_FALSE(LoginForm::canSubmit("   ", "secret", false));
  EXPECT_TRUE(LoginForm::canSubmit("a", "secret", false));
  EXPECT_FALSE(LoginForm::canSubmit("a", "secre", false));
  EXPECT_FALSE(LoginForm::canSubmit("a", "secret", true));
  EXPECT_TRUE(LoginForm::canSubmit("a", "      ", false));
  EXPECT_TRUE(LoginForm::canSubmit(" \u2028a\u00a0", "é́é́é́é́é́é́", false));
}

// The address check is loose: after trimming, no whitespace inside, one @ with text before it, and
// a dot in the domain that is not its end. So "a@..b" passes and "a@b." does not.
TEST(SignUpForm, Rules) {
  const struct {
    QString email;
    bool valid;
  } emails[] = {{" a@b.c ", true},       {"a@b", false},  {"a@@b.c", false},
                {"a b@c.d", false},      {"@b.c", false}, {"a@b.", false},
                {"a\u00a0b@c.d", false}, {"a@..b", true}, {"a@b.c.d", true}};
  for (const auto& e : emails) {
    SignUpForm form;
    form.email = e.email;
    EXPECT_EQ(form.isEmailValid(), e.valid) << e.email.toStdString();
  }
  SignUpForm form{QString(80, 'n'), "a@b.c", "secret", "secret", false};
  EXPECT_TRUE(form.canSubmitSignUp(false));
  EXPECT_FALSE(form.canSubmitSignUp(true));
  // 83 characters as typed, 80 once trimmed: the limit applies to the trimmed name.
  form.name = QStringLiteral("  ") + QString(80, 'n') + QStringLiteral(" ");
  EXPECT_TRUE(form.isNameValid());
  form.name = QString(81, 'n');
  EXPECT_FALSE(form.isNameValid());
  // Each repeat is five UTF-16 units (2 + 1 + 2) but one visible character, so the 400 units pass
  // a limit of 80 only because graphemes are counted.
  form.name = QStringLiteral("\U0001F469\u200D\U0001F4BB").repeated(80);  // 80 graphemes
  EXPECT_TRUE(form.isNameValid());
  form.name = "   ";
  EXPECT_FALSE(form.isNameValid());
  form.name = "Ann";
  // The trailing space counts, as passwords are compared untrimmed. Being untouched hides only the
  // hint; submitting is refused either way.
  form.confirmation = "secret ";
  EXPECT_FALSE(form.showsMismatch());  // not touched yet
  EXPECT_FALSE(form.canSubmitSignUp(false));
  form.touchConfirmation();
  EXPECT_TRUE(form.showsMismatch());
  // An emptied field shows no mismatch, even after it was touched.
  form.confirmation.clear();
  EXPECT_FALSE(form.showsMismatch());
  form.password = form.confirmation = "      ";
  EXPECT_TRUE(form.isPasswordValid());
}

// The hint that says why a submit is held back, per field; none for what may be sent.
TEST(AccountRules, Problems) {
  // The rules return localization keys, not texts, and an empty key means no problem. A blank
  // address gets a key of its own, apart from a malformed one.
  const struct {
    QString (*rule)(const QString&);
    QString input;
    QString key;
  } cases[] = {
      {AccountRules::emailProblem, " \u2028", "auth.forgot.needEmail"},
      {AccountRules::emailProblem, "ann", "auth.invalidEmail"},
      {AccountRules::emailProblem, "ann@example", "auth.invalidEmail"},
      {AccountRules::emailProblem, " ann@example.com ", ""},
      {AccountRules::passwordProblem, "", "auth.passwordTooShort"},
      {AccountRules::passwordProblem, "secre", "auth.passwordTooShort"},
      {AccountRules::passwordProblem, "      ", ""},
      {AccountRules::nameProblem, "  ", "auth.nameMissing"},
      {AccountRules::nameProblem, QString(81, 'n'), "auth.nameTooLong"},
      {AccountRules::nameProblem, QString(80, 'n'), ""},
  };
  for (const auto& c : cases) EXPECT_EQ(c.rule(c.input), c.key) << c.input.toStdString();
}

TEST(DeleteKeyword, Matches) {
  const QString keyword = "DELETE";
  // Case and outer whitespace are ignored, but a space inside the word is not.
  for (const QString typed : {"delete", " DeLeTe\t", "\ndelete\n"})
    EXPECT_TRUE(deleteKeywordMatches(typed, keyword, false)) << typed.toStdString();
  for (const QString typed : {"DEL ETE", "DEL", "", "   "})
    EXPECT_FALSE(deleteKeywordMatches(typed, keyword, false)) << typed.toStdString();
  EXPECT_FALSE(deleteKeywordMatches("delete", keyword, true));
  EXPECT_TRUE(deleteKeywordMatches("x\u00f3a", "X\u00d3A", false));
  // Here the accent is a separate combining mark, while the keyword has the composed letter, so
  // the two match only if canonically equal forms are treated as the same.
  EXPECT_TRUE(deleteKeywordMatches("xo\u0301a", "X\u00d3A", false));
  // A missing or blank translation never lets an empty field through.
  EXPECT_FALSE(deleteKeywordMatches("", "", false));
  // Trimmed, both sides are empty and would compare equal, so a blank keyword has to be refused
  // separately.
  EXPECT_FALSE(deleteKeywordMatches("  ", " ", false));
}

TEST(AccountFormatting, Texts) {
  EXPECT_EQ(AccountFormatting::versionText("2.1", "45"), "2.1 (45)");
  const QLocale en("en");
  EXPECT_EQ(AccountFormatting::initials("north star", {}, en), "NS");
  EXPECT_EQ(AccountFormatting::initials("  north  ", {}, en), "N");
  // The first and last words count, the middle one is skipped.
  EXPECT_EQ(AccountFormatting::initials("red green blue", {}, en), "RB");
  EXPECT_EQ(AccountFormatting::initials({}, " bob@x.io", en), "B");
  EXPECT_EQ(AccountFormatting::initials(" ", " ", en), std::nullopt);
  // Upper-casing follows the locale: Turkish turns i into a dotted capital.
  EXPECT_EQ(AccountFormatting::initials("ilker", {}, QLocale("tr")), "\u0130");
  EXPECT_EQ(AccountFormatting::name(" Bob ", {}), "Bob");
  EXPECT_EQ(AccountFormatting::name({}, "bob@x.io"), "bob");
  // With nothing before the @, the name falls back to what follows it.
  EXPECT_EQ(AccountFormatting::name({}, "@x.io"), "x.io");
  EXPECT_EQ(AccountFormatting::name({}, {}), std::nullopt);
  EXPECT_EQ(AccountFormatting::supportMailURL().scheme(), "mailto");
  EXPECT_EQ(AccountFormatting::accountInitial("  ann ", "b@c.d"), "A");
  EXPECT_EQ(AccountFormatting::accountInitial(" ", " bo@c.d"), "B");
  EXPECT_EQ(AccountFormatting::accountInitial({}, {}), std::nullopt);
}

TEST(AccountFormatting, DeletionDate) {
  const QLocale en("en");
  const QTimeZone berlin("Europe/Berlin"), newYork("America/New_York");
  // Berlin is at UTC+1 on this day, so 14:30Z becomes 3:30 PM. The locale data puts a narrow
  // no-break space before PM; a plain one would not match.
  EXPECT_EQ(AccountFormatting::formattedDate("2025-03-05T14:30:00Z", berlin, en),
            QStringLiteral("March 5, 2025 at 3:30\u202fPM"));
  // An offset without a colon is accepted. 14:30+0100 is 13:30Z, or 8:30 in New York, still the
  // same day; the first 13 characters are exactly the date.
  EXPECT_EQ(AccountFormatting::formattedDate("2025-03-05T14:30:00+0100", newYork, en)->left(13),
            "March 5, 2025");
  EXPECT_NE(AccountFormatting::formattedDate("2025-03-05T14:30:00Z", newYork, en),
            AccountFormatting::formattedDate("2025-03-05T14:30:00Z", berlin, en));
  // Parsing is strict: fractional seconds, a colon in the offset or a space for the T yield no
  // date at all.
  for (const QString bad : {"", "garbage", "2025-03-05T14:30:00.000Z", "2025-03-05T14:30:00+01:00",
                            "2025-03-05 14:30:00Z"})
    EXPECT_EQ(AccountFormatting::formattedDate(bad, berlin, en), std::nullopt) << bad.toStdString();
}

}  // namespace
}  // namespace quor
