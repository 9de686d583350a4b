/*
 * Downcasts the held presenter to the panel's controller, giving null for none or another kind.
 */
#include "QuorTranslate/subtitle_presenter_proxy.h"

#include "QuorTranslate/subtitle_panel_controller.h"

namespace quor {

SubtitlePanelController* SubtitlePresenterProxy::panel() const {
  return dynamic_cast<SubtitlePanelController*>(target_);
}

}  // namespace quor
