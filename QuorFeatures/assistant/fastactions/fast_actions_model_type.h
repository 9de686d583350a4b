#pragma once

// The fast-actions model as the assistant's views name it in typed properties.

#include "QuorFeatures/assistant/fastactions/fast_actions_model.h"

#include <QtQml/qqml.h>
#include <QtQml/qqmlregistration.h>
#include <QObject>

namespace quor {

struct FastActionsModelType {
  Q_GADGET
  QML_FOREIGN(quor::FastActionsModel)
  QML_NAMED_ELEMENT(FastActionsModel)
  QML_UNCREATABLE("Built by the application")
};

}  // namespace quor
