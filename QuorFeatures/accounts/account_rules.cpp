/*
 * Adapts the C++ form rules and date formatting to calls QML can make. Each check builds a
 * short-lived form from the values it is given, leaves unneeded fields empty and keeps no state
 * between calls. Problems come back as localization keys and missing results as empty strings, so
 * QML never has to handle an optional.
 */
#include "QuorFeatures/accounts/account_rules.h"

#include "QuorFeatures/accounts/account_formatting.h"
#include "QuorFeatures/accounts/auth_forms.h"

namespace quor {

bool AccountRules::canSubmitLogin(const QString& email, const QString& password, bool isBusy) {
  return LoginForm::canSubmit(email, password, isBusy);
}

bool AccountRules::canSubmitSignUp(const QString& name, const QString& email,
                                   const QString& password, const QString& confirmation,
                                   bool isBusy) {
  // The touched flag is false because the submit check does not read it; it only affects
  // showsMismatch().
  return SignUpForm{name, email, password, confirmation, false}.canSubmitSignUp(isBusy);
}

bool AccountRules::showsMismatch(const QString& password, const QString& confirmation,
                                 bool touched) {
  return SignUpForm{{}, {}, password, confirmation, touched}.showsMismatch();
}

// Emptiness is tested first, since an empty address would also fail the pattern and get the less
// helpful hint.
QString AccountRules::emailProblem(const QString& email) {
  const SignUpForm form{{}, email, {}, {}, false};
  if (form.trimmedEmail().isEmpty()) return QStringLiteral("auth.forgot.needEmail");
  return form.isEmailValid() ? QString() : QStringLiteral("auth.invalidEmail");
}

QString AccountRules::passwordProblem(const QString& password) {
  return SignUpForm{{}, {}, password, {}, false}.isPasswordValid()
             ? QString()
             : QStringLiteral("auth.passwordTooShort");
}

// A name is invalid when its trimmed form is empty or too long, so once it has failed, the
// emptiness test is enough to tell the two apart.
QString AccountRules::nameProblem(const QString& name) {
  const SignUpForm form{name, {}, {}, {}, false};
  if (form.isNameValid()) return {};
  return form.trimmedName().isEmpty() ? QStringLiteral("auth.nameMissing")
                                      : QStringLiteral("auth.nameTooLong");
}

QString AccountRules::trimmed(const QString& text) { return trimmedWhitespace(text); }

bool AccountRules::deleteKeywordMatches(const QString& typed, const QString& keyword, bool isBusy) {
  // The qualifier selects the free function; without it the name would resolve to this member and
  // call itself.
  return quor::deleteKeywordMatches(typed, keyword, isBusy);
}

QString AccountRules::formattedDate(const QString& text, const QString& language) {
  return AccountFormatting::formattedDate(
             text, QTimeZone::systemTimeZone(),
             QLocale(language.isEmpty() ? QStringLiteral("en") : language))
      .value_or(QString());
}

}  // namespace quor
