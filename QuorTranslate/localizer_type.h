#pragma once

// The Localizer as the application's windows name it in typed properties.

#include "core/localization/localizer.h"

#include <QtQml/qqml.h>
#include <QtQml/qqmlregistration.h>
#include <QObject>

namespace quor {

struct LocalizerType {
  Q_GADGET
  QML_FOREIGN(quor::Localizer)
  QML_NAMED_ELEMENT(Localizer)
  QML_UNCREATABLE("Built by the application")
};

}  // namespace quor
