/*
 * Splits and shortens text along grapheme boundaries, so that neither operation cuts through what
 * a reader sees as one character.
 */
#include "core/context/preset_text.h"

#include "core/text/text.h"

namespace quor::preset_text {

QStringList splitTerms(QStringView text) {
  QStringList out;
  qsizetype pieceStart = 0;
  const auto bounds = text::graphemeBoundaries(text);
  auto flush = [&](qsizetype end) {
    QString piece = text::trimmedContext(text.sliced(pieceStart, end - pieceStart));
    if (!piece.isEmpty()) out.append(std::move(piece));
  };
  for (size_t i = 0; i + 1 < bounds.size(); ++i) {
    const qsizetype begin = bounds[i];
    const qsizetype end = bounds[i + 1];
    if (end - begin == 1 && text[begin] == u',') {
      flush(begin);
      pieceStart = end;
    }
  }
  // The last piece has no comma after it to trigger the flush.
  flush(text.size());
  return out;
}

QString clampWhole(QStringView text, qsizetype maxScalars) {
  qsizetype total = 0;
  qsizetype cut = 0;
  for (QStringView cluster : text::graphemes(text)) {
    total += text::scalarCount(cluster);
    // Stops at the first character that does not fit; skipping it would join text that was not
    // adjacent.
    if (total > maxScalars) break;
    cut += cluster.size();
  }
  return text.first(cut).toString();
}

}  // namespace quor::preset_text
