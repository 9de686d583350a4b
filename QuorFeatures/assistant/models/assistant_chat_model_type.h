#pragma once

// The chat model as the assistant's views name it in typed properties; the model itself lives in
// the engine library, which has no QML module.

#include "QuorFeatures/assistant/models/assistant_chat_model.h"

#include <QtQml/qqml.h>
#include <QtQml/qqmlregistration.h>
#include <QObject>

namespace quor {

struct AssistantChatModelType {
  Q_GADGET
  QML_FOREIGN(quor::AssistantChatModel)
  QML_NAMED_ELEMENT(AssistantChatModel)
  QML_UNCREATABLE("Built by the application")
};

}  // namespace quor
