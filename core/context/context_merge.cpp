/*
 * Combines two optional speech contexts into one by walking both sides in a fixed order and
 * keeping the first claim on each key or term. Nothing is stored between calls, and the result
 * passes through sanitized() at the end.
 */
#include "core/context/context_merge.h"

#include "core/text/text.h"

#include <QSet>

namespace quor::ContextMerge {
namespace {

// Used for comparison alone, so keys differing in case or outer spaces collide while the item
// keeps its original spelling.
QString normalForm(QStringView s) {
  return text::canonical(text::lowercased(text::trimmedContext(s)));
}

}  // namespace

std::optional<SonioxContext> merge(const std::optional<SonioxContext>& manual,
                                   const std::optional<SonioxContext>& ai) {
  if (!manual && !ai) return std::nullopt;
  const std::optional<SonioxContext>* sides[] = {&manual, &ai};

  // Keys and terms are claimed on their whole trimmed form before the values are cleaned, so a
  // manual item claims its key even when sanitising drops it later.
  QList<SonioxContext::Item> items;
  QSet<QString> seenKeys;
  QStringList terms;
  QSet<QString> seenTerms;
  for (const auto* side : sides) {
    if (!*side) continue;
    for (const auto& item : (*side)->general.value_or(QList<SonioxContext::Item>{})) {
      const QString form = normalForm(item.key);
      // This also drops repeats within one side, not just those across the two.
      if (form.isEmpty() || seenKeys.contains(form)) continue;
      seenKeys.insert(form);
      items.append(item);
    }
  }
  for (const auto* side : sides) {
    if (!*side) continue;
    for (const QString& term : (*side)->terms.value_or(QStringList{})) {
      const QString form = normalForm(term);
      if (form.isEmpty() || seenTerms.contains(form)) continue;
      seenTerms.insert(form);
      terms.append(term);
    }
  }

  std::optional<QString> text;
  // The order is reversed here so the generated text comes first; if it is blank after trimming,
  // the manual text is used.
  for (const auto* side : {&ai, &manual}) {
    if (!*side || !(*side)->text) continue;
    QString t = text::trimmedContext(*(*side)->text);
    if (!t.isEmpty()) {
      text = std::move(t);
      break;
    }
  }

  SonioxContext merged;
  if (!items.isEmpty()) merged.general = std::move(items);
  if (!terms.isEmpty()) merged.terms = std::move(terms);
  merged.text = std::move(text);
  SonioxContext clean = merged.sanitized();
  // Sanitising may empty the merged context, so this test has to follow it.
  if (clean.isEmpty()) return std::nullopt;
  return clean;
}

}  // namespace quor::ContextMerge
