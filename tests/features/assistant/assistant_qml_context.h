#pragma once

// What every assistant view's QML test finds in its context: the string tables, and the folder
// where the views write pictures of themselves when asked (looking at them by eye).

#include "core/localization/localizer.h"

#include <QQmlContext>
#include <QString>

namespace quor::testing {

inline void exposeAssistantTestContext(QQmlContext* context, Localizer* strings) {
  context->setContextProperty(QStringLiteral("testLocalizer"), strings);
  context->setContextProperty(QStringLiteral("testShotDir"), qEnvironmentVariable("QUOR_SHOT_DIR"));
}

}  // namespace quor::testing
