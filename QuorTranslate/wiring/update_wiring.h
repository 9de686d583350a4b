#pragma once

// Last, the update checker, reporting to the update model: the signed feed when the build names
// a feed address and key, else a framework that cannot check.

#include "QuorTranslate/wiring/app_services.h"

#include <memory>

namespace quor {

class AppUpdateModel;
class AppUpdater;
class UpdateFramework;

AppUpdater* wireUpdater(const AppServices& services, AppUpdateModel& update);

std::unique_ptr<UpdateFramework> makeUpdateFramework(const QVariantMap& info,
                                                     const Localizer& localizer);

}  // namespace quor
