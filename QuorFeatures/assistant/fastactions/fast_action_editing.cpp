/*
 * Works out an edited fast action from the editor's raw texts, as functions without state.
 * edited() asks canSave() first, then copies the original or starts a fresh action, and lets
 * keepsStoredName() decide about the name. Trimming serves only the checks here; the texts handed
 * on keep their outer white space.
 */
#include "QuorFeatures/assistant/fastactions/fast_action_editing.h"

#include "core/assistant/text_utils.h"

namespace quor::FastActionEditing {

QString capped(const QString& text, qsizetype limit) {
  if (text.size() <= limit) return text;
  return prefixByUTF16(text, limit);
}

bool canSave(QStringView name, QStringView prompt) {
  return !trimmed(name).isEmpty() && !trimmed(prompt).isEmpty();
}

bool keepsStoredName(const std::optional<FastAction>& original, QStringView name,
                     QStringView displayName) {
  return original.has_value() && trimmed(name) == displayName;
}

std::optional<FastAction> edited(const std::optional<FastAction>& original, QStringView displayName,
                                 const QString& name, const QString& icon, const QString& prompt) {
  if (!canSave(name, prompt)) return std::nullopt;
  FastAction action = original.value_or(FastAction{.enabled = true});
  action.icon = icon;
  // For a stored name "A" shown as "B", a field holding " B " still keeps "A", while "C" replaces
  // it.
  if (!keepsStoredName(original, name, displayName)) action.name = name;
  action.prompt = prompt;
  return action;
}

}  // namespace quor::FastActionEditing
