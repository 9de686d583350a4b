/*
 * Picks the first candidate that is not blank and cuts it at a grapheme boundary, so a letter with
 * combining marks stays whole.
 */
#include "account_initial.h"

#include <QTextBoundaryFinder>

namespace quor::DesktopTitlebar {

std::optional<QString> accountInitial(const std::optional<QString>& displayName,
                                      const std::optional<QString>& email) {
  for (const auto* candidate : {&displayName, &email}) {
    if (!*candidate) continue;
    const QString trimmed = (*candidate)->trimmed();
    // A name made only of spaces falls through to the e-mail.
    if (trimmed.isEmpty()) continue;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, trimmed);
    const qsizetype end = graphemes.toNextBoundary();
    return trimmed.left(end > 0 ? end : trimmed.size()).toUpper();
  }
  return std::nullopt;
}

}  // namespace quor::DesktopTitlebar
