/*
 * Converts fast actions to and from QML maps and keeps the page's pending dialog and confirmation
 * requests. Each binding changes its request through setValue, which notifies the QML properties
 * derived from it. A confirmation is carried out on the model handed to confirm and then cleared,
 * while a dialog request only records what to show.
 */
#include "assistant_settings_requests.h"

namespace quor {

namespace AssistantSettingsPage {

QVariantMap toVariant(const FastAction& action) {
  QVariantMap map{{QStringLiteral("id"), action.id},
                  {QStringLiteral("icon"), action.icon},
                  {QStringLiteral("name"), action.name},
                  {QStringLiteral("prompt"), action.prompt},
                  {QStringLiteral("enabled"), action.enabled}};
  // The key is left out when there is no library id, so reading the map back gives an unset id
  // again instead of 0.
  if (action.libraryId) map.insert(QStringLiteral("libraryId"), qint64(*action.libraryId));
  return map;
}

// Text is taken only from real strings: a number under "name" gives an empty name, not its digits.
FastAction fastActionFrom(const QVariantMap& map) {
  const auto text = [&map](const char* key) {
    const QVariant value = map.value(QLatin1String(key));
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
  };
  FastAction action;
  action.id = text("id");
  action.icon = text("icon");
  action.name = text("name");
  action.prompt = text("prompt");
  const QVariant enabled = map.value(QStringLiteral("enabled"));
  // No conversion here either: the string "true" or the number 1 leaves the action disabled.
  action.enabled = enabled.typeId() == QMetaType::Bool && enabled.toBool();
  const QVariant libraryId = map.value(QStringLiteral("libraryId"));
  bool ok = false;
  // The id does convert, so 12 and "12" both give 12, while "abc" clears ok and leaves the id
  // unset.
  const qint64 id = libraryId.toLongLong(&ok);
  if (libraryId.isValid() && ok) action.libraryId = id;
  return action;
}

}  // namespace AssistantSettingsPage

void AssistantDialogBinding::setValue(Value value) {
  // Asking for the library while it is already requested therefore emits nothing.
  if (value == value_) return;
  value_ = std::move(value);
  emit valueChanged();
}

QString AssistantDialogBinding::kindName() const {
  if (!value_) return {};
  return value_->kind == AssistantSettingsPage::Dialog::Kind::editor ? QStringLiteral("editor")
                                                                     : QStringLiteral("library");
}

QVariantMap AssistantDialogBinding::actionMap() const {
  if (!value_ || !value_->action) return {};
  return AssistantSettingsPage::toVariant(*value_->action);
}

void AssistantDialogBinding::openEditor(const QVariantMap& action) {
  // Any map with a member, even an incomplete one, counts as an existing action and makes
  // editsExisting true.
  if (action.isEmpty()) {
    setValue(AssistantSettingsPage::Dialog::editor());
    return;
  }
  setValue(AssistantSettingsPage::Dialog::editor(AssistantSettingsPage::fastActionFrom(action)));
}

void AssistantDialogBinding::openLibrary() { setValue(AssistantSettingsPage::Dialog::library()); }

void AssistantConfirmationBinding::setValue(Value value) {
  if (value == value_) return;
  value_ = std::move(value);
  emit valueChanged();
}

QString AssistantConfirmationBinding::kindName() const {
  if (!value_) return {};
  return value_->kind == AssistantSettingsPage::Confirmation::Kind::deleteAction
             ? QStringLiteral("delete")
             : QStringLiteral("restore");
}

QVariantMap AssistantConfirmationBinding::actionMap() const {
  if (!value_ || !value_->action) return {};
  return AssistantSettingsPage::toVariant(*value_->action);
}

void AssistantConfirmationBinding::askDelete(const QVariantMap& action) {
  setValue(AssistantSettingsPage::Confirmation::deleteAction(
      AssistantSettingsPage::fastActionFrom(action)));
}

void AssistantConfirmationBinding::askRestore() {
  setValue(AssistantSettingsPage::Confirmation::restore());
}

void AssistantConfirmationBinding::confirm(FastActionsModel* actions) {
  if (!value_) return;
  // Works on a copy, so the request stays intact if a change in the model leads back to this
  // binding and replaces value_.
  const AssistantSettingsPage::Confirmation asked = *value_;
  if (actions) {
    if (asked.kind == AssistantSettingsPage::Confirmation::Kind::restore) {
      actions->restoreDefaults();
    } else if (asked.action) {
      actions->deleteAction(asked.action->id);
    }
  }
  // Runs without a model too: the confirmation then closes and nothing is changed.
  setValue(std::nullopt);
}

}  // namespace quor
