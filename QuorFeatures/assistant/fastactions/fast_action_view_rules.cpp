/*
 * Adapts the fast-action rules to types that QML can pass: optionals become -1 or an empty
 * QVariant, and plain objects are read into actions before a rule sees them. The rules themselves
 * live in the editing, moves and display namespaces, so the methods here mostly convert, delegate
 * and convert back. No call depends on an earlier one; the one lasting object is the fallback
 * Localizer, built on first use.
 */
#include "QuorFeatures/assistant/fastactions/fast_action_view_rules.h"

#include "QuorFeatures/assistant/fastactions/fast_action_display.h"
#include "QuorFeatures/assistant/fastactions/fast_action_editing.h"
#include "QuorFeatures/assistant/fastactions/fast_action_moves.h"
#include "QuorFeatures/assistant/fastactions/fast_action_values.h"
#include "core/localization/localizer.h"

#include <QStringList>

#include <optional>

namespace quor {

namespace {

using FastActionValues::actionFrom;

// Real destinations are zero or more, so -1 cannot be mistaken for one.
int orNone(std::optional<qsizetype> value) { return value ? static_cast<int>(*value) : -1; }

}  // namespace

int FastActionViewRules::nameLimit() { return FastActionEditing::nameLimit; }
int FastActionViewRules::promptLimit() { return FastActionEditing::promptLimit; }
int FastActionViewRules::maxActions() { return FastActionRules::maxActions; }
int FastActionViewRules::maxEnabled() { return static_cast<int>(FastActionRules::maxEnabled); }
QString FastActionViewRules::newActionIcon() { return FastActionEditing::kNewActionIcon; }

QVariantList FastActionViewRules::icons() {
  QVariantList out;
  for (const FastActionIcon::Entry& entry : FastActionIcon::table()) {
    // QString copies of the key and symbol go into the map, and the text key is the fixed prefix
    // followed by the same key, so "quiz" would give "desktop.ai.icon.quiz".
    out.append(QVariantMap{
        {QStringLiteral("key"), QString(entry.material)},
        {QStringLiteral("symbol"), QString(entry.symbol)},
        {QStringLiteral("nameKey"), QStringLiteral("desktop.ai.icon.") + entry.material}});
  }
  return out;
}

QStringList FastActionViewRules::placeholders() {
  return {FastActionRules::kInput, FastActionRules::kMyLanguage, FastActionRules::kTheirLanguage};
}

QString FastActionViewRules::capName(const QString& text) {
  // Only the length is cut here; white space stays, so a user can type a space between two words
  // without losing it.
  return FastActionEditing::capped(text, FastActionEditing::nameLimit);
}

QString FastActionViewRules::capPrompt(const QString& text) {
  return FastActionEditing::capped(text, FastActionEditing::promptLimit);
}

bool FastActionViewRules::canSave(const QString& name, const QString& prompt) {
  return FastActionEditing::canSave(name, prompt);
}

QVariant FastActionViewRules::edited(const QVariant& original, const QString& displayName,
                                     const QString& name, const QString& icon,
                                     const QString& prompt) {
  // A null or empty original becomes nullopt in actionFrom(), which makes the editing rule start a
  // new action with an empty id; the model's save() then creates the id.
  const auto action =
      FastActionEditing::edited(actionFrom(original), displayName, name, icon, prompt);
  return action ? QVariant(FastActionValues::toVariant(*action)) : QVariant();
}

QString FastActionViewRules::symbol(const QString& key) { return FastActionIcon::systemImage(key); }

QString FastActionViewRules::rowName(const QVariantMap& action, const QString& target,
                                     const QString& uiLanguage, QObject* localizer) {
  const std::optional<FastAction> value = actionFrom(action);
  if (!value) return {};
  // A view whose texts come from a stand-in still names built-in actions from the real tables.
  static const Localizer fallback;
  // qobject_cast gives null both for a null pointer and for an object of another type, and either
  // case selects the fallback.
  const auto* strings = qobject_cast<const Localizer*>(localizer);
  return FastActionDisplay::rowName(*value, LanguageCode(target), uiLanguage,
                                    strings ? *strings : fallback);
}

QString FastActionViewRules::rowAccessibleName(const QString& displayName) {
  // "Reply #2" gives an empty string, whereas "Reply" is returned unchanged.
  return displayName.contains(u'#') ? QString() : displayName;
}

int FastActionViewRules::upDestination(int index) {
  return orNone(FastActionMoves::upDestination(index));
}

int FastActionViewRules::downDestination(int index, int count) {
  // In a list of 3, index 0 gives 2 and index 2 gives -1.
  return orNone(FastActionMoves::downDestination(index, count));
}

int FastActionViewRules::dragDestination(int from, int to) {
  // This result has no -1 case: a row dropped on its own place gives its own index, which the
  // model's move() turns into an unchanged list.
  return static_cast<int>(FastActionMoves::dragDestination(from, to));
}

}  // namespace quor
