#pragma once

// The assistant page's requests for a dialog or a confirmation. The settings window owns one of
// each and hands the page a binding to it; the page writes a request, the window's layer shows
// it and writes none when it is done.
//
//   AssistantDialogBinding dialog;
//   dialog.setValue(AssistantSettingsPage::Dialog::editor(action));   // the page asks
//   dialog.setValue(std::nullopt);                                    // the editor closed

#include "QuorFeatures/assistant/fastactions/fast_actions_model.h"
#include "core/assistant/fast_action.h"

#include <QtQml/qqml.h>
#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace quor {

namespace AssistantSettingsPage {

// The editor for an action (none: a new one), or the library.
struct Dialog {
  enum class Kind { editor, library };
  Kind kind = Kind::editor;
  std::optional<FastAction> action{};

  static Dialog editor(std::optional<FastAction> action = std::nullopt) {
    return {Kind::editor, std::move(action)};
  }
  static Dialog library() { return {Kind::library, std::nullopt}; }
  bool operator==(const Dialog&) const = default;
};

// Delete one action, or restore the built-in list.
struct Confirmation {
  enum class Kind { deleteAction, restore };
  Kind kind = Kind::restore;
  std::optional<FastAction> action{};

  static Confirmation deleteAction(FastAction action) {
    return {Kind::deleteAction, std::move(action)};
  }
  static Confirmation restore() { return {Kind::restore, std::nullopt}; }
  bool operator==(const Confirmation&) const = default;
};

// A fast action as QML carries it: "id", "icon", "name", "prompt", "enabled" and, for one from
// the library, "libraryId". Missing or mistyped members read as empty.
QVariantMap toVariant(const FastAction& action);
FastAction fastActionFrom(const QVariantMap& map);

}  // namespace AssistantSettingsPage

// A binding to the settings window's optional dialog request.
class AssistantDialogBinding : public QObject {
  Q_OBJECT
  QML_ELEMENT
  // "", "editor" or "library".
  Q_PROPERTY(QString kind READ kindName NOTIFY valueChanged)
  Q_PROPERTY(bool isOpen READ isOpen NOTIFY valueChanged)
  // The editor's action; empty for a new action and for the library.
  Q_PROPERTY(QVariantMap action READ actionMap NOTIFY valueChanged)
  Q_PROPERTY(bool editsExisting READ editsExisting NOTIFY valueChanged)

 public:
  using Value = std::optional<AssistantSettingsPage::Dialog>;

  explicit AssistantDialogBinding(QObject* parent = nullptr) : QObject(parent) {}

  const Value& value() const { return value_; }
  // Notifies only on a change.
  void setValue(Value value);

  QString kindName() const;
  bool isOpen() const { return value_.has_value(); }
  QVariantMap actionMap() const;
  bool editsExisting() const { return value_ && value_->action.has_value(); }

  // An empty map asks for a new action.
  Q_INVOKABLE void openEditor(const QVariantMap& action = {});
  Q_INVOKABLE void openLibrary();
  Q_INVOKABLE void clear() { setValue(std::nullopt); }

 signals:
  void valueChanged();

 private:
  Value value_{};
};

// A binding to the settings window's optional confirmation request.
class AssistantConfirmationBinding : public QObject {
  Q_OBJECT
  QML_ELEMENT
  // "", "delete" or "restore".
  Q_PROPERTY(QString kind READ kindName NOTIFY valueChanged)
  Q_PROPERTY(bool isAsked READ isAsked NOTIFY valueChanged)
  Q_PROPERTY(QVariantMap action READ actionMap NOTIFY valueChanged)

 public:
  using Value = std::optional<AssistantSettingsPage::Confirmation>;

  explicit AssistantConfirmationBinding(QObject* parent = nullptr) : QObject(parent) {}

  const Value& value() const { return value_; }
  void setValue(Value value);

  QString kindName() const;
  bool isAsked() const { return value_.has_value(); }
  QVariantMap actionMap() const;

  Q_INVOKABLE void askDelete(const QVariantMap& action);
  Q_INVOKABLE void askRestore();
  Q_INVOKABLE void clear() { setValue(std::nullopt); }
  // The confirm button: carries out what is asked on `actions`, then clears; nothing when
  // nothing is asked.
  Q_INVOKABLE void confirm(quor::FastActionsModel* actions);

 signals:
  void valueChanged();

 private:
  Value value_{};
};

// The fast-actions model as the settings views name it.
struct FastActionsModelForeign {
  Q_GADGET
  QML_FOREIGN(quor::FastActionsModel)
  QML_NAMED_ELEMENT(FastActionsModel)
  QML_UNCREATABLE("Built by the application")
};

}  // namespace quor
