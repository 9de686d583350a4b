#pragma once

// Text rules shared by the core model. Text is QString; Unicode questions go to ICU.
//
// Three white-space sets are in use, and none of them is QString::trimmed()'s:
// - contextSpace: Unicode general category Z (Zs, Zl, Zp), U+0009..U+000D and U+0085. Context,
//   preset and sentence texts are trimmed with it.
// - trimSpace: the fixed set U+0009..U+000D, U+0020, U+00A0, U+1680, U+2000..U+200A, U+2028,
//   U+2029, U+202F, U+205F, U+3000, U+FEFF. The shared trimmed() and the clause chunker use it.
// - whiteSpaceProperty: the Unicode White_Space property, which the clause chunker uses to tell
//   white-space characters apart.

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <optional>
#include <vector>

namespace quor::text {

bool isContextSpace(char32_t scalar);
bool isTrimSpace(char32_t scalar);
bool isWhiteSpaceProperty(char32_t scalar);

// Removes the scalars of the given set from both ends.
QString trimmed(QStringView text, bool (*isSpace)(char32_t));
// The shared trimming helper, over trimSpace.
QString trimmed(QStringView text);
// Trimming of context and preset texts, over contextSpace.
QString trimmedContext(QStringView text);

// Unicode scalars (code points); a lone surrogate counts as one.
qsizetype scalarCount(QStringView text);
// The first n scalars; the cut may fall inside a grapheme cluster.
QString prefixScalars(QStringView text, qsizetype n);
// Calls f(scalar) for every scalar in order.
template <typename F>
void forEachScalar(QStringView text, F&& f) {
  for (qsizetype i = 0; i < text.size(); ++i) {
    char32_t c = text[i].unicode();
    if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
      c = QChar::surrogateToUcs4(text[i].unicode(), text[i + 1].unicode());
      ++i;
    }
    f(c);
  }
}

// Extended grapheme clusters (user-perceived characters), as UTF-16 offsets: the boundaries from
// 0 to text.size(), both included.
std::vector<qsizetype> graphemeBoundaries(QStringView text);
// The clusters themselves.
std::vector<QStringView> graphemes(QStringView text);
qsizetype graphemeCount(QStringView text);

// Locale-independent full Unicode lower-casing ("İ" becomes "i̇", "ß" stays "ß").
QString lowercased(QStringView text);
// Canonical composition (NFC), so canonically equivalent texts compare equal.
QString canonical(QStringView text);

// Unicode general category Cc.
bool isControl(char32_t scalar);
// A scalar with a numeric type (decimal, digit or numeric).
bool isNumeric(char32_t scalar);
// General category L (letters) or N (numbers).
bool isLetterOrNumber(char32_t scalar);

// UTF-8 decoding that refuses malformed input instead of replacing it.
std::optional<QString> decodeUtf8Strict(const QByteArray& bytes);

}  // namespace quor::text
