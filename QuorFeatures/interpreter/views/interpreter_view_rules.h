#pragma once

// The rules the interpreter's views read from QML: the popover's footer for the interpreter's
// state and block.

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <QVariantMap>

class QQmlEngine;
class QJSEngine;

namespace quor {

class InterpreterViewRules : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(InterpreterViewRules)
  QML_SINGLETON

 public:
  using QObject::QObject;
  static InterpreterViewRules* create(QQmlEngine*, QJSEngine*) { return new InterpreterViewRules; }

  // {titleKey, action, isEnabled, reasonKey}; `block` is the interpreter's block name, empty for
  // none; action is "start", "stop", "promptDriver" or "openSystemAudioSettings".
  Q_INVOKABLE QVariantMap interpreterFooter(bool enabled, const QString& block) const;
};

}  // namespace quor
