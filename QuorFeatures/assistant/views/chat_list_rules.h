#pragma once

// The chat list's account card for the views: the notice slot in its blocked-only form.

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QVariant>

namespace quor {

class ChatListRules : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(AssistantChatListRules)
  QML_SINGLETON

 public:
  using QObject::QObject;

  // The slot's notice (null for none) while the account's deletion is pending or not;
  // `localizer` is the application's Localizer.
  Q_INVOKABLE QVariant blockedNotice(bool pendingDeletion, QObject* localizer) const;
};

}  // namespace quor
