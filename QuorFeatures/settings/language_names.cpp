/*
 * Names languages through ICU and uses those names to sort and search lists of codes. Text crosses
 * between Qt and ICU as UTF-16, so an index found on one side is valid on the other. Names come
 * from displayLanguage, which falls back to the code itself, and the search compares folded forms
 * of both query and names. The default display locale is Qt's process-wide one, which
 * followInterfaceLanguage sets, so it has to run before calls that rely on that default.
 */
#include "language_names.h"

#include <QLocale>

#include <unicode/brkiter.h>
#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>

namespace quor::LanguageNames {

namespace {

// Both conversions copy the characters, so the result does not depend on the life of its source.
icu::UnicodeString toIcu(const QString& s) {
  return icu::UnicodeString(reinterpret_cast<const UChar*>(s.utf16()),
                            static_cast<int32_t>(s.size()));
}

QString fromIcu(const icu::UnicodeString& s) {
  return QString(reinterpret_cast<const QChar*>(s.getBuffer()), s.length());
}

icu::Locale localeOf(const QString& name) { return icu::Locale(name.toUtf8().constData()); }

// The name ICU knows for a language code in a locale; the code itself when it knows none.
QString displayLanguage(const LanguageCode& code, const icu::Locale& in) {
  // An empty code comes back empty without asking ICU. This is the one case in which the result is
  // empty, and nativeName's own check relies on it.
  if (code.rawValue.isEmpty()) return code.rawValue;
  icu::UnicodeString out;
  localeOf(code.rawValue).getDisplayLanguage(in, out);
  const QString name = fromIcu(out);
  return name.isEmpty() ? code.rawValue : name;
}

// Case folded, decomposed, with combining marks removed.
QString folded(const QString& text) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
  if (U_FAILURE(status)) return text.toCaseFolded();
  icu::UnicodeString decomposed = nfd->normalize(toIcu(text), status);
  if (U_FAILURE(status)) return text.toCaseFolded();
  icu::UnicodeString stripped;
  for (int32_t i = 0; i < decomposed.length();) {
    const UChar32 c = decomposed.char32At(i);
    // Only non-spacing marks go; spacing marks, as in many Indic vowel signs, remain, which is why
    // startsAWord also tests for marks.
    if (u_charType(c) != U_NON_SPACING_MARK) stripped.append(c);
    i += U16_LENGTH(c);
  }
  stripped.foldCase();
  return fromIcu(stripped);
}

// Whether `query` stands in `text` where a word starts: at its beginning, or after a character
// that is no letter, mark or digit ("Tiếng Nhật", "Chinese (Traditional)").
bool startsAWord(const QString& text, const QString& query) {
  // Expects both strings folded already. Each occurrence is tried, since a later one may start a
  // word when the first does not: "trad" in "chinese (traditional)" follows a bracket and counts,
  // "nese" follows a letter and does not.
  for (qsizetype at = text.indexOf(query); at >= 0; at = text.indexOf(query, at + 1)) {
    if (at == 0 || !(text.at(at - 1).isLetterOrNumber() || text.at(at - 1).isMark())) return true;
  }
  return false;
}

}  // namespace

QString currentLocale() { return QLocale().name(); }

void followInterfaceLanguage(const QString& language) {
  const QLocale wanted(language);
  const QLocale system = QLocale::system();
  // The C locale of a bare environment reads as English.
  const QLocale::Language spoken =
      system.language() == QLocale::C ? QLocale::English : system.language();
  // With a system locale of en_GB, "en" keeps en_GB and its region, while "vi" replaces it. The
  // default is shared by the whole process, so other code using a default QLocale changes with it.
  QLocale::setDefault(spoken == wanted.language() ? system : wanted);
}

QString localizedName(const LanguageCode& code, const QString& displayLocale) {
  return displayLanguage(code, localeOf(displayLocale));
}

QString capitalizedName(const LanguageCode& code, const QString& displayLocale) {
  const QString text = localizedName(code, displayLocale);
  const QLocale locale(displayLocale);
  QString out;
  out.reserve(text.size());
  bool atWordStart = true;
  // Walks by code point, so that a surrogate pair is classified and cased as one character. An
  // unpaired surrogate is no letter and is copied unchanged.
  for (qsizetype i = 0; i < text.size();) {
    const bool pair =
        text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
    const qsizetype length = pair ? 2 : 1;
    const QString piece = text.mid(i, length);
    const char32_t scalar = pair ? QChar::surrogateToUcs4(piece.at(0), piece.at(1))
                                 : static_cast<char32_t>(piece.at(0).unicode());
    // A combining mark belongs to its word, so a decomposed accent does not start a new one.
    const bool wordPart = QChar::isLetterOrNumber(scalar) || QChar::isMark(scalar);
    out += wordPart ? (atWordStart ? locale.toUpper(piece) : locale.toLower(piece)) : piece;
    // Anything that is not part of a word arms the next capital: in "chinese (traditional)" the
    // bracket makes the following t a T.
    atWordStart = !wordPart;
    i += length;
  }
  return out;
}

// Unlike capitalizedName, this changes the first character only and leaves the case of the rest as
// ICU gives it.
QString nativeName(const LanguageCode& code) {
  const icu::Locale own = localeOf(code.rawValue);
  const QString name = displayLanguage(code, own);
  if (name.isEmpty()) return name;
  // The first character is a grapheme cluster, not a code unit.
  UErrorCode status = U_ZERO_ERROR;
  const icu::UnicodeString text = toIcu(name);
  std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(own, status));
  // One code unit is the fallback when no break iterator can be made. The name is not empty here,
  // so that unit exists.
  int32_t end = 1;
  if (U_SUCCESS(status)) {
    it->setText(text);
    it->first();
    end = std::max(it->next(), 1);
  }
  icu::UnicodeString first(text, 0, end);
  first.toUpper(own);
  // Upper-casing may lengthen the first part, as ß becomes SS. The tail is therefore cut from the
  // unchanged name, where the boundary was measured.
  return fromIcu(first) + name.mid(end);
}

void sortByName(QList<LanguageCode>& codes, const QString& displayLocale) {
  const icu::Locale locale = localeOf(displayLocale);
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(locale, status));
  if (U_SUCCESS(status)) {
    // Secondary strength ignores case but still tells accents apart; numeric collation puts 9
    // before 10.
    collator->setStrength(icu::Collator::SECONDARY);
    collator->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
  }
  struct Keyed {
    LanguageCode code;
    QString name;
    icu::UnicodeString icuName;
  };
  // Names are looked up once per code, before sorting, and not again in each comparison.
  QList<Keyed> keyed;
  keyed.reserve(codes.size());
  for (const LanguageCode& c : codes) {
    const QString name = displayLanguage(c, locale);
    keyed.append({c, name, toIcu(name)});
  }
  // The order is collation, then plain name, then code, so two different codes never tie. Without
  // a collator, plain string order takes over.
  std::stable_sort(keyed.begin(), keyed.end(), [&](const Keyed& a, const Keyed& b) {
    if (a.name == b.name) return a.code.rawValue < b.code.rawValue;
    if (collator) {
      UErrorCode s = U_ZERO_ERROR;
      const UCollationResult r = collator->compare(a.icuName, b.icuName, s);
      if (U_SUCCESS(s) && r != UCOL_EQUAL) return r == UCOL_LESS;
    }
    // Names the collator holds equal (case only) still need one order.
    return a.name < b.name;
  });
  for (qsizetype i = 0; i < codes.size(); ++i) codes[i] = keyed[i].code;
}

bool containsFolded(const QString& text, const QString& query) {
  return folded(text).contains(folded(query));
}

QList<LanguageCode> filter(const QString& query, const QList<LanguageCode>& codes,
                           const QString& displayLocale) {
  if (query.isEmpty()) return codes;
  const icu::Locale locale = localeOf(displayLocale);
  // The emptiness test above looks at the raw query; from here on only folded text is compared.
  const QString q = folded(query);
  QList<LanguageCode> starting;
  QList<LanguageCode> within;
  for (const LanguageCode& c : codes) {
    const QString names[] = {folded(displayLanguage(c, locale)), folded(nativeName(c))};
    const QString code = folded(c.rawValue);
    const bool starts = code.startsWith(q) || std::ranges::any_of(names, [&](const QString& n) {
                          return startsAWord(n, q);
                        });
    if (starts) {
      starting.append(c);
    } else if (code.contains(q) ||
               std::ranges::any_of(names, [&](const QString& n) { return n.contains(q); })) {
      within.append(c);
    }
  }
  // Each code went into one list at most and in input order, so the result has no new duplicates
  // and a sorted input stays sorted within both groups.
  return starting + within;
}

}  // namespace quor::LanguageNames
