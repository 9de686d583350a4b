/*
 * Answers Unicode questions about UTF-16 text: trimming, counting and cutting by code point or
 * grapheme cluster, lower-casing, NFC composition, character classes and strict UTF-8 decoding.
 * The functions keep no state between calls. Trimming is one scan that takes its space test as a
 * function pointer, and the grapheme functions build on one list of boundaries. When ICU reports a
 * failure, lower-casing falls back to Qt and composition returns the text unchanged.
 */
#include "core/text/text.h"

#include <QStringDecoder>

#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <memory>

namespace quor::text {
namespace {

// Reinterprets the view's 16-bit units without copying. The result need not end in a NUL, so
// callers pass the length too. The name does not hide ICU's namespace, because lookup before ::
// ignores functions.
const UChar* icu(QStringView text) { return reinterpret_cast<const UChar*>(text.utf16()); }

}  // namespace

bool isContextSpace(char32_t c) {
  // These are control characters (Cc), which the category test below would miss.
  if ((c >= 0x09 && c <= 0x0D) || c == 0x85) return true;
  const auto type = u_charType(static_cast<UChar32>(c));
  return type == U_SPACE_SEPARATOR || type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR;
}

bool isTrimSpace(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000 || c == 0xFEFF;
}

bool isWhiteSpaceProperty(char32_t c) {
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE);
}

QString trimmed(QStringView text, bool (*isSpace)(char32_t)) {
  qsizetype begin = 0;
  qsizetype end = text.size();
  while (begin < end) {
    char32_t c = text[begin].unicode();
    qsizetype width = 1;
    // A pair is tested as one scalar; a lone surrogate is tested by its own value.
    if (text[begin].isHighSurrogate() && begin + 1 < end && text[begin + 1].isLowSurrogate()) {
      c = QChar::surrogateToUcs4(text[begin], text[begin + 1]);
      width = 2;
    }
    if (!isSpace(c)) break;
    begin += width;
  }
  // Stops at the new begin, so text made up of spaces ends with begin == end and gives an empty
  // string. For " a " the loops leave begin 1 and end 2.
  while (end > begin) {
    char32_t c = text[end - 1].unicode();
    qsizetype width = 1;
    if (text[end - 1].isLowSurrogate() && end - 2 >= begin && text[end - 2].isHighSurrogate()) {
      c = QChar::surrogateToUcs4(text[end - 2], text[end - 1]);
      width = 2;
    }
    if (!isSpace(c)) break;
    end -= width;
  }
  return text.sliced(begin, end - begin).toString();
}

QString trimmed(QStringView text) { return trimmed(text, &isTrimSpace); }
QString trimmedContext(QStringView text) { return trimmed(text, &isContextSpace); }

qsizetype scalarCount(QStringView text) {
  qsizetype n = 0;
  forEachScalar(text, [&n](char32_t) { ++n; });
  return n;
}

QString prefixScalars(QStringView text, qsizetype n) {
  qsizetype i = 0;
  // Counts scalars but advances by units: an emoji stored as a pair, then "a", with n = 1 stops at
  // i = 2. An n of zero or less gives an empty string, and one past the end gives the whole text.
  for (qsizetype taken = 0; i < text.size() && taken < n; ++taken) {
    const bool pair =
        text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
    i += pair ? 2 : 1;
  }
  return text.first(i).toString();
}

std::vector<qsizetype> graphemeBoundaries(QStringView text) {
  std::vector<qsizetype> bounds{0};
  if (text.isEmpty()) return bounds;
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> it(
      icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  if (U_FAILURE(status)) {
    // Without ICU's data every UTF-16 unit stands alone; never expected on a working install.
    for (qsizetype i = 1; i <= text.size(); ++i) bounds.push_back(i);
    return bounds;
  }
  UText utext = UTEXT_INITIALIZER;
  utext_openUChars(&utext, icu(text), text.size(), &status);
  it->setText(&utext, status);
  // next() starts by moving past offset 0, which is why bounds is seeded with it. Positions are
  // UTF-16 offsets because the UText was opened over UChars.
  for (int32_t pos = it->next(); pos != icu::BreakIterator::DONE; pos = it->next()) {
    bounds.push_back(pos);
  }
  utext_close(&utext);
  return bounds;
}

// The views point into the caller's buffer, which must outlive them. The boundary list holds at
// least the 0, so size() - 1 cannot wrap.
std::vector<QStringView> graphemes(QStringView text) {
  const auto bounds = graphemeBoundaries(text);
  std::vector<QStringView> out;
  out.reserve(bounds.size() - 1);
  for (size_t i = 1; i < bounds.size(); ++i) {
    out.push_back(text.sliced(bounds[i - 1], bounds[i] - bounds[i - 1]));
  }
  return out;
}

qsizetype graphemeCount(QStringView text) {
  return static_cast<qsizetype>(graphemeBoundaries(text).size()) - 1;
}

QString lowercased(QStringView text) {
  if (text.isEmpty()) return {};
  QString out(text.size(), Qt::Uninitialized);
  UErrorCode status = U_ZERO_ERROR;
  int32_t n = u_strToLower(reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()),
                           icu(text), static_cast<int32_t>(text.size()), "", &status);
  // Lower-casing can lengthen text: "İ" needs two units where one was reserved. ICU then returns
  // the full length in n, and status must be reset because ICU calls do nothing when handed a
  // failure.
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    out.resize(n);
    status = U_ZERO_ERROR;
    n = u_strToLower(reinterpret_cast<UChar*>(out.data()), n, icu(text),
                     static_cast<int32_t>(text.size()), "", &status);
  }
  if (U_FAILURE(status)) return text.toString().toLower();
  out.resize(n);
  return out;
}

QString canonical(QStringView text) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  if (U_FAILURE(status)) return text.toString();
  // Aliases the caller's units instead of copying them; false says they may lack a terminating
  // NUL.
  const icu::UnicodeString src(false, icu(text), static_cast<int32_t>(text.size()));
  const icu::UnicodeString out = nfc->normalize(src, status);
  if (U_FAILURE(status)) return text.toString();
  return QString(reinterpret_cast<const QChar*>(out.getBuffer()), out.length());
}

bool isControl(char32_t c) { return u_charType(static_cast<UChar32>(c)) == U_CONTROL_CHAR; }

// Wider than category N: ideographs such as "一" are letters by category yet have a numeric type.
bool isNumeric(char32_t c) {
  return u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

bool isLetterOrNumber(char32_t c) {
  const auto mask = U_GET_GC_MASK(static_cast<UChar32>(c));
  return (mask & (U_GC_L_MASK | U_GC_N_MASK)) != 0;
}

std::optional<QString> decodeUtf8Strict(const QByteArray& bytes) {
  // A leading U+FEFF is text like any other, not a mark to drop.
  QStringDecoder decoder(QStringDecoder::Utf8,
                         QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
  // Conversion happens as out is built, so hasError() must be asked afterwards. Being stateless,
  // the decoder reports a sequence cut off at the end as an error rather than waiting for more
  // bytes.
  QString out = decoder(bytes);
  if (decoder.hasError()) return std::nullopt;
  return out;
}

}  // namespace quor::text
