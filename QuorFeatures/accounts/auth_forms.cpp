/*
 * Implements the text rules behind the sign-in, sign-up and delete forms. Trimming and counting
 * are the base: the validity checks measure trimmed names and addresses, but passwords are taken
 * exactly as typed. The submit checks combine those results with the caller's busy flag.
 */
#include "QuorFeatures/accounts/auth_forms.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>

#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace quor {
namespace {

bool isWhite(char32_t c) { return u_isUWhiteSpace(static_cast<UChar32>(c)); }

// Case-folded and NFC-normalised, so that "É" and "e\u0301" compare equal.
QString folded(const QString& text) {
  // Case folding can leave text that is no longer composed, so it is normalised again afterwards.
  return text.normalized(QString::NormalizationForm_C)
      .toCaseFolded()
      .normalized(QString::NormalizationForm_C);
}

}  // namespace

QString trimmedWhitespace(const QString& text) {
  // Works on whole code points; the two bounds meet when the text is all white space, which gives
  // an empty string.
  const auto codes = text.toUcs4();
  qsizetype begin = 0, end = codes.size();
  while (begin < end && isWhite(codes[begin])) ++begin;
  while (end > begin && isWhite(codes[end - 1])) --end;
  return QString::fromUcs4(reinterpret_cast<const char32_t*>(codes.constData()) + begin,
                           end - begin);
}

qsizetype graphemeCount(const QString& text) {
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  qsizetype count = 0;
  while (finder.toNextBoundary() != -1) ++count;
  return count;
}

// The address only has to be non-blank here; its form is checked at sign-up.
bool LoginForm::canSubmit(const QString& email, const QString& password, bool isBusy) {
  return !isBusy && !trimmedWhitespace(email).isEmpty() &&
         graphemeCount(password) >= minimumPasswordLength;
}

bool SignUpForm::isNameValid() const {
  const auto n = graphemeCount(trimmedName());
  // Both ends are allowed: 80 characters pass, 81 fail.
  return n >= 1 && n <= 80;
}

bool SignUpForm::isEmailValid() const {
  static const QRegularExpression pattern(QStringLiteral(R"(\A[^\s@]+@[^\s@]+\.[^\s@]+\z)"),
                                          QRegularExpression::UseUnicodePropertiesOption);
  return pattern.match(trimmedEmail()).hasMatch();
}

bool SignUpForm::isPasswordValid() const {
  return graphemeCount(password) >= LoginForm::minimumPasswordLength;
}

// Stays quiet until the confirmation has been touched and holds text, so no mismatch shows before
// the user has typed there.
bool SignUpForm::showsMismatch() const {
  return confirmationTouched && !confirmation.isEmpty() && password != confirmation;
}

bool SignUpForm::canSubmitSignUp(bool isBusy) const {
  return !isBusy && isNameValid() && isEmailValid() && isPasswordValid() && passwordsMatch();
}

bool deleteKeywordMatches(const QString& typed, const QString& keyword, bool isBusy) {
  // The blank test comes first, or an empty typed text would equal an empty keyword and confirm
  // the deletion.
  if (isBusy || trimmedWhitespace(keyword).isEmpty()) return false;
  return folded(trimmedWhitespace(typed)) == folded(keyword);
}

}  // namespace quor
