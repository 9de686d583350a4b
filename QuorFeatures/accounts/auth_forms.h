#pragma once

// The input rules of the sign-in and sign-up screens, and the typed keyword of the delete sheet.
// Lengths count user-perceived characters; white space is Unicode's, line separators included.

#include <QString>

namespace quor {

// Removes Unicode white space and line breaks at both ends.
QString trimmedWhitespace(const QString& text);
// User-perceived characters (extended grapheme clusters).
qsizetype graphemeCount(const QString& text);

struct LoginForm {
  static constexpr int minimumPasswordLength = 6;
  static bool canSubmit(const QString& email, const QString& password, bool isBusy);
};

struct SignUpForm {
  QString name;
  QString email;
  QString password;
  QString confirmation;
  bool confirmationTouched = false;

  QString trimmedName() const { return trimmedWhitespace(name); }
  QString trimmedEmail() const { return trimmedWhitespace(email); }
  bool isNameValid() const;
  bool isEmailValid() const;
  bool isPasswordValid() const;
  bool passwordsMatch() const { return password == confirmation; }
  bool showsMismatch() const;
  void touchConfirmation() { confirmationTouched = true; }
  bool canSubmitSignUp(bool isBusy) const;

  bool operator==(const SignUpForm&) const = default;
};

// Whether the typed text confirms the deletion: trimmed, compared with the keyword ignoring case
// and canonical differences. A blank keyword (a missing translation) never matches.
bool deleteKeywordMatches(const QString& typed, const QString& keyword, bool isBusy);

}  // namespace quor
