/*
 * Turns a block name from QML into its enum value, lets InterpreterFooter::make choose the footer,
 * and flattens the result into a map with string keys. No state is kept between calls.
 */
#include "QuorFeatures/interpreter/views/interpreter_view_rules.h"

#include "QuorFeatures/interpreter/models/interpreter_footer.h"

#include <array>
#include <utility>

namespace quor {

namespace {

// Exact, case-sensitive match. An unlisted name gives nullopt just as an empty one does, so the
// footer is made without a block.
std::optional<InterpreterBlock> blockNamed(const QString& name) {
  static constexpr std::array<std::pair<const char*, InterpreterBlock>, 5> names{{
      {"invalidPair", InterpreterBlock::invalidPair},
      {"noDirection", InterpreterBlock::noDirection},
      {"virtualMicMissing", InterpreterBlock::virtualMicMissing},
      {"virtualMicOutdated", InterpreterBlock::virtualMicOutdated},
      {"systemAudioDenied", InterpreterBlock::systemAudioDenied},
  }};
  for (const auto& [text, block] : names) {
    if (name == QLatin1String(text)) return block;
  }
  return std::nullopt;
}

QString actionName(InterpreterFooter::Action action) {
  switch (action) {
    case InterpreterFooter::Action::stop:
      return QStringLiteral("stop");
    case InterpreterFooter::Action::promptDriver:
      return QStringLiteral("promptDriver");
    case InterpreterFooter::Action::openSystemAudioSettings:
      return QStringLiteral("openSystemAudioSettings");
    // Leaves the switch for the return below, which also covers a value outside the enumerators.
    case InterpreterFooter::Action::start:
      break;
  }
  return QStringLiteral("start");
}

}  // namespace

QVariantMap InterpreterViewRules::interpreterFooter(bool enabled, const QString& block) const {
  const InterpreterFooter footer = InterpreterFooter::make(enabled, blockNamed(block));
  // Without a reason the key is still present, holding an invalid QVariant that QML sees as
  // undefined.
  return {
      {QStringLiteral("titleKey"), footer.titleKey},
      {QStringLiteral("action"), actionName(footer.action)},
      {QStringLiteral("isEnabled"), footer.isEnabled},
      {QStringLiteral("reasonKey"), footer.reasonKey ? QVariant(*footer.reasonKey) : QVariant()}};
}

}  // namespace quor
