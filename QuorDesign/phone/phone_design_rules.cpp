/*
 * Answers QML's questions about the ripple, caption direction and motion by forwarding to
 * MicButton and LanguageCode, with no state of its own. QML names a ring by its index in the
 * ripple's offsets, so valid indices run from 0 to rippleRings() - 1.
 */
#include "phone_design_rules.h"

#include "mic_button_rules.h"

#include "core/session/languages.h"

namespace quor::design {

bool isRightToLeftCaption(const QString& languageCode) {
  if (languageCode.isEmpty()) return false;
  return LanguageCode::fromRaw(languageCode).isRightToLeft();
}

double PhoneDesignRules::micDiameter() const { return MicButton::diameter; }

int PhoneDesignRules::rippleRings() const {
  return static_cast<int>(MicButton::ripple().offsets.size());
}

bool PhoneDesignRules::reduceMotion() const {
  // Only the exact value 1 counts; "true" leaves motion on.
  return qEnvironmentVariable("QUOR_REDUCE_MOTION") == u"1";
}

double PhoneDesignRules::ringScale(double seconds, int index) const {
  const auto& offsets = MicButton::ripple().offsets;
  // An unknown ring keeps its natural size here and gets opacity 0 in ringOpacity, so it stays
  // unseen.
  if (index < 0 || index >= offsets.size()) return 1;
  return MicButton::ringScale(seconds, offsets[index]);
}

double PhoneDesignRules::ringOpacity(double seconds, int index) const {
  const auto& offsets = MicButton::ripple().offsets;
  if (index < 0 || index >= offsets.size()) return 0;
  return MicButton::ringOpacity(seconds, offsets[index]);
}

double PhoneDesignRules::referenceSeconds(double epochMilliseconds) const {
  // 2001-01-01T00:00:00Z is 978307200 s after the Unix epoch.
  return epochMilliseconds / 1000.0 - 978'307'200.0;
}

}  // namespace quor::design
