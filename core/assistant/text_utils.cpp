/*
 * Trims texts and cuts them to a length.
 */
#include "core/assistant/text_utils.h"

#include "core/text/text.h"

namespace quor {

QString trimmed(QStringView text) { return text::trimmed(text, &text::isTrimSpace); }

QString prefixByUTF16(QStringView text, qsizetype maxUnits) {
  if (maxUnits >= text.size()) return text.toString();
  if (maxUnits <= 0) return {};
  qsizetype n = maxUnits;
  // With maxUnits 2, "a" followed by an emoji (3 units) gives just "a".
  if (text[n - 1].isHighSurrogate()) --n;
  return text.first(n).toString();
}

}  // namespace quor
