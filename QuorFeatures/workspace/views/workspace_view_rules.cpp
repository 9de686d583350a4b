#include "workspace_view_rules.h"

#include "desktop_motion.h"

#include "QuorFeatures/settings/language_names.h"
#include "QuorFeatures/workspace/models/interpreter_footer.h"
#include "core/session/languages.h"

#include <QLocale>

#include <array>
#include <utility>

namespace quor {

namespace {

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
    case InterpreterFooter::Action::start:
      break;
  }
  return QStringLiteral("start");
}

}  // namespace

WorkspaceViewRules::WorkspaceViewRules(QObject* parent)
    : QObject(parent), forced_(qEnvironmentVariableIntValue("QUOR_REDUCE_MOTION") == 1) {
  follow(new DesktopMotion(DesktopMotion::desktopSources(), this));
}

WorkspaceViewRules::WorkspaceViewRules(DesktopMotion* desktop, QObject* parent)
    : QObject(parent), forced_(qEnvironmentVariableIntValue("QUOR_REDUCE_MOTION") == 1) {
  follow(desktop);
}

void WorkspaceViewRules::follow(DesktopMotion* desktop) {
  reduceMotion_ = forced_ || desktop->reducesMotion();
  connect(desktop, &DesktopMotion::changed, this,
          [this, desktop] { setReduceMotion(forced_ || desktop->reducesMotion()); });
}

void WorkspaceViewRules::setReduceMotion(bool on) {
  if (reduceMotion_ == on) return;
  reduceMotion_ = on;
  emit reduceMotionChanged();
}

QVariantMap WorkspaceViewRules::interpreterFooter(bool enabled, const QString& block) const {
  const InterpreterFooter footer = InterpreterFooter::make(enabled, blockNamed(block));
  return {
      {QStringLiteral("titleKey"), footer.titleKey},
      {QStringLiteral("action"), actionName(footer.action)},
      {QStringLiteral("isEnabled"), footer.isEnabled},
      {QStringLiteral("reasonKey"), footer.reasonKey ? QVariant(*footer.reasonKey) : QVariant()}};
}

bool WorkspaceViewRules::isRightToLeft(const QString& languageCode) const {
  return !languageCode.isEmpty() && LanguageCode::fromRaw(languageCode).isRightToLeft();
}

QString WorkspaceViewRules::actionLanguageName(const QString& code,
                                               const QString& interfaceLanguage) const {
  return LanguageNames::capitalizedName(LanguageCode::fromRaw(code), interfaceLanguage);
}

}  // namespace quor
