#pragma once

// The two text helpers every assistant text and many settings texts go through: the blank test
// and the cut to a length limit. Limits count UTF-16 code units, which QString counts natively.
//
//   if (quor::trimmed(draft).isEmpty()) return;          // blank
//   name = quor::prefixByUTF16(quor::trimmed(name), 50); // never splits a surrogate pair

#include <QString>
#include <QStringView>

namespace quor {

// The text without leading and trailing white space of one fixed set of 25 code points:
// U+0009..U+000D, U+0020, U+00A0, U+1680, U+2000..U+200A, U+2028, U+2029, U+202F, U+205F, U+3000
// and U+FEFF. U+0085, U+180E, U+200B..U+200D and U+2060 are not in it and stay.
QString trimmed(QStringView text);

// The longest prefix of at most maxUnits UTF-16 code units that does not end inside a surrogate
// pair; it may be one unit shorter than maxUnits. A negative count gives the empty text.
QString prefixByUTF16(QStringView text, qsizetype maxUnits);

}  // namespace quor
