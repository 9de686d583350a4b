/*
 * Names the failures, reads the text out of an event and makes two stateless decisions. One turns
 * a recogniser's error code into a failure or nothing; the other turns a failure into an end of
 * the run or a switch to the speech service.
 */
#include "core/dictation/dictation_types.h"

#include "core/session/enum_text.h"

namespace quor {

namespace {
constexpr EnumCase<DictationFailure> kFailures[] = {
    {DictationFailure::micDenied, u"micDenied"},
    {DictationFailure::speechDenied, u"speechDenied"},
    {DictationFailure::micBusy, u"micBusy"},
    {DictationFailure::noSpeech, u"noSpeech"},
    {DictationFailure::unavailable, u"unavailable"},
    {DictationFailure::network, u"network"},
    {DictationFailure::failed, u"failed"},
};
}  // namespace

QString toString(DictationFailure failure) { return enumName(kFailures, failure); }

std::optional<QString> DictationEvent::text() const {
  if (const auto* p = std::get_if<Partial>(&value)) return p->text;
  if (const auto* f = std::get_if<Final>(&value)) return f->text;
  return std::nullopt;
}

namespace DictationRoute {

std::optional<DictationFailure> appleFailure(QStringView domain, std::int64_t code) {
  // The codes below have their meaning only within this domain: 216 from another one is a plain
  // failure, not a cancellation.
  if (domain != kRecognizerErrorDomain) {
    return DictationFailure::failed;
  }
  switch (code) {
    case 216:
    case 301:
      return std::nullopt;
    case 1110:
      return DictationFailure::noSpeech;
    case 1700:
      return DictationFailure::speechDenied;
    default:
      return DictationFailure::failed;
  }
}

DictationRouteDecision afterFailure(DictationFailure failure, bool hadText, bool onSoniox) {
  using D = DictationRouteDecision;
  if (onSoniox) {
    if (failure == DictationFailure::noSpeech && hadText) return D::end();
    return D::end(failure);
  }
  // Once text was recognised, the kind of failure no longer matters except for silence: network
  // and micDenied both end as failed.
  if (hadText) {
    if (failure == DictationFailure::noSpeech) return D::end();
    return D::end(DictationFailure::failed);
  }
  switch (failure) {
    case DictationFailure::micDenied:
    case DictationFailure::speechDenied:
    case DictationFailure::noSpeech:
      return D::end(failure);
    // micBusy, unavailable, network and failed arrive here, as would a failure added to the enum
    // without a case.
    default:
      return D::fallBackToSoniox();
  }
}

}  // namespace DictationRoute
}  // namespace quor
