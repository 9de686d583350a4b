/*
 * Holds the composer's rules as free functions on plain Qt types, with ComposerRules as a thin
 * layer that converts arguments and results for QML. The rules keep no state, so each answer
 * depends on the arguments alone.
 */
#include "QuorFeatures/assistant/views/composer_rules.h"

#include "core/assistant/text_utils.h"

#include <QVariantMap>

namespace quor {
namespace AssistantComposer {

QString capDraft(const QString& draft) {
  if (draft.size() <= kDraftLimit) return draft;
  // The result can be one unit short of the limit, when the cut would fall inside a surrogate
  // pair.
  return prefixByUTF16(draft, kDraftLimit);
}

bool hasText(const QString& draft) { return !trimmed(draft).isEmpty(); }

QString modelTitle(const QString& identifier) {
  const qsizetype slash = identifier.lastIndexOf(u'/');
  // "a/b/c" gives "c", and an identifier that ends in "/" gives an empty title.
  return slash < 0 ? identifier : identifier.mid(slash + 1);
}

QList<design::IceSelectOption> modelOptions(const QStringList& available,
                                            const std::optional<QString>& choice) {
  QList<design::IceSelectOption> options;
  for (const QString& identifier : available) options.append({identifier, modelTitle(identifier)});
  // The choice counts only when nothing is available; one that is absent from a filled list is not
  // added to it.
  if (!options.isEmpty()) return options;
  if (choice) return {{*choice, modelTitle(*choice)}};
  const QString none = ComposerRules::noModel();
  return {{none, none}};
}

}  // namespace AssistantComposer

QString ComposerRules::capDraft(const QString& draft) const {
  return AssistantComposer::capDraft(draft);
}

bool ComposerRules::hasText(const QString& draft) const {
  return AssistantComposer::hasText(draft);
}

QVariantList ComposerRules::modelOptions(const QStringList& available,
                                         const QString& choice) const {
  const std::optional<QString> picked =
      choice.isEmpty() ? std::nullopt : std::optional<QString>(choice);
  QVariantList list;
  for (const auto& option : AssistantComposer::modelOptions(available, picked))
    list.append(
        QVariantMap{{QStringLiteral("id"), option.id}, {QStringLiteral("title"), option.title}});
  return list;
}

}  // namespace quor
