/*
 * Tests, converts and shortens the draft without changing it: the methods are const, and clamped
 * returns a new form.
 */
#include "context_form.h"

#include "core/context/context_preset.h"
#include "core/context/custom_preset_file.h"
#include "core/text/text.h"

namespace quor {

bool ContextForm::isEmpty() const {
  for (const QString* field : {&name, &domain, &topic, &terms, &speakers}) {
    if (!text::trimmed(*field).isEmpty()) return false;
  }
  return true;
}

std::optional<SonioxContext> ContextForm::manualContext() const {
  // A form holding only a name is not empty, so it still reaches ManualContext::build, which
  // decides the outcome.
  if (isEmpty()) return std::nullopt;
  return ManualContext::build(ContextPreset{
      ContextPresetID::custom(QStringLiteral("form")), name, domain, topic, terms, speakers, {}});
}

ContextForm ContextForm::clamped() const {
  return ContextForm{
      CustomPresetFile::clamp(name, nameLimit), CustomPresetFile::clamp(domain, domainLimit),
      CustomPresetFile::clamp(topic, topicLimit), CustomPresetFile::clamp(terms, termsLimit),
      CustomPresetFile::clamp(speakers, speakersLimit)};
}

}  // namespace quor
