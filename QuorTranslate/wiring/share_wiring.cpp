#include "QuorTranslate/wiring/share_wiring.h"

#include "QuorFeatures/live/models/live_session_model.h"
#include "QuorFeatures/share/models/share_model.h"

namespace quor {

ShareModel* wireShare(const AppServices& services, LiveSessionModel& session) {
  if (!services.environment || !services.environment->shareJoinBaseURL) return nullptr;
  // A child of the root, as the other models are, so it goes with them.
  ShareModel* share = ShareModel::live(*services.deps, *services.environment->shareJoinBaseURL,
                                       ContinuousClock::shared(), services.owner)
                          .release();
  QObject::connect(&session, &LiveSessionModel::serverSessionChanged, share,
                   &ShareModel::serverSessionChanged);
  QObject::connect(&session, &LiveSessionModel::stateChangedTo, share,
                   &ShareModel::sessionStateChanged);
  return share;
}

}  // namespace quor
