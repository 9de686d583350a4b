/*
 * Keeps the hint rows as a snapshot: reload() copies the enabled fast actions and works out one
 * shown name for each into a parallel list, and data() and actionsValue() read those two lists.
 * The setters share one path: leave on an equal value, store, emit the property's own signal, then
 * reload. The fast actions model's actionsChanged signal leads to the same reload.
 */
#include "QuorFeatures/assistant/models/assistant_hint_list.h"

#include "QuorFeatures/assistant/fastactions/fast_action_display.h"
#include "core/localization/localizer.h"

namespace quor {

AssistantHintList::AssistantHintList(QObject* parent) : QAbstractListModel(parent) {}

FastActionsModel* AssistantHintList::fastActions() const { return fastActions_; }

void AssistantHintList::setFastActions(FastActionsModel* fast) {
  if (fast == fastActions_) return;
  // Without this, the old model's changes would go on resetting rows that now come from the new
  // one.
  if (fastActions_) disconnect(fastActions_, nullptr, this, nullptr);
  fastActions_ = fast;
  if (fast) connect(fast, &FastActionsModel::actionsChanged, this, &AssistantHintList::reload);
  emit fastActionsChanged();
  reload();
}

QObject* AssistantHintList::localizer() const { return localizer_; }

void AssistantHintList::setLocalizer(QObject* localizer) {
  // The cast gives null for an object of another type, so such an object acts like clearing the
  // localizer: rows then show action.name.
  auto* strings = qobject_cast<Localizer*>(localizer);
  if (strings == localizer_) return;
  localizer_ = strings;
  emit localizerChanged();
  reload();
}

void AssistantHintList::setUiLanguage(const QString& language) {
  if (language == uiLanguage_) return;
  uiLanguage_ = language;
  emit uiLanguageChanged();
  reload();
}

void AssistantHintList::setTarget(const QString& code) {
  if (code == target_) return;
  target_ = code;
  emit targetChanged();
  reload();
}

int AssistantHintList::rowCount(const QModelIndex& parent) const {
  // The list is flat: a valid parent is itself a row and has no children.
  return parent.isValid() ? 0 : count();
}

QVariant AssistantHintList::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= count()) return {};
  const FastAction& action = actions_.at(index.row());
  switch (role) {
    case ActionIdRole:
      return action.id;
    case NameRole:
      return names_.at(index.row());
    case SymbolRole:
      return FastActionIcon::systemImage(action.icon);
    default:
      return {};
  }
}

QHash<int, QByteArray> AssistantHintList::roleNames() const {
  return {{ActionIdRole, "actionId"}, {NameRole, "name"}, {SymbolRole, "symbol"}};
}

// The list is a handful of rows at most; a full reset keeps this simple.
void AssistantHintList::reload() {
  const int before = count();
  beginResetModel();
  actions_ = fastActions_ ? fastActions_->enabled() : QList<FastAction>{};
  // Both lists are refilled inside the reset and in the same order, because names_.at(i) must
  // belong to actions_.at(i).
  names_.clear();
  const LanguageCode target = LanguageCode::fromRaw(target_);
  for (const FastAction& action : actions_) {
    names_.append(localizer_ ? FastActionDisplay::rowName(action, target, uiLanguage_, *localizer_)
                             : action.name);
  }
  endResetModel();
  // Three rows replaced by three others emit only rowsChanged; going from three to two emits
  // countChanged as well.
  if (count() != before) emit countChanged();
  emit rowsChanged();
}

QVariantList AssistantHintList::actionsValue() const {
  QVariantList rows;
  rows.reserve(actions_.size());
  for (qsizetype i = 0; i < actions_.size(); ++i) {
    const FastAction& action = actions_.at(i);
    // Here "name" is the action's own name and "title" the shown one, whereas the model's "name"
    // role gives the shown one.
    rows.append(QVariantMap{{QStringLiteral("id"), action.id},
                            {QStringLiteral("icon"), FastActionIcon::systemImage(action.icon)},
                            {QStringLiteral("name"), action.name},
                            {QStringLiteral("title"), names_.at(i)}});
  }
  return rows;
}

}  // namespace quor
