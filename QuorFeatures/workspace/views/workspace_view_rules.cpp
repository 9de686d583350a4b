/*
 * Holds one reduce-motion flag fed by a DesktopMotion, and answers the views' language questions
 * through LanguageCode and LanguageNames. Both constructors end in follow(), which takes the
 * current value and then listens for changes.
 */
#include "workspace_view_rules.h"

#include "desktop_motion.h"

#include "QuorFeatures/settings/language_names.h"
#include "core/session/languages.h"

#include <QLocale>

namespace quor {

WorkspaceViewRules::WorkspaceViewRules(QObject* parent)
    : QObject(parent), forced_(qEnvironmentVariableIntValue("QUOR_REDUCE_MOTION") == 1) {
  // Parented to this object, so the watcher lives as long as the rules that follow it.
  follow(new DesktopMotion(DesktopMotion::desktopSources(), this));
}

WorkspaceViewRules::WorkspaceViewRules(DesktopMotion* desktop, QObject* parent)
    : QObject(parent), forced_(qEnvironmentVariableIntValue("QUOR_REDUCE_MOTION") == 1) {
  follow(desktop);
}

void WorkspaceViewRules::follow(DesktopMotion* desktop) {
  // Assigned directly, without a signal: this runs inside the constructor, before a listener can
  // connect. Later changes go through setReduceMotion, which emits only on a real change.
  reduceMotion_ = forced_ || desktop->reducesMotion();
  connect(desktop, &DesktopMotion::changed, this,
          [this, desktop] { setReduceMotion(forced_ || desktop->reducesMotion()); });
}

void WorkspaceViewRules::setReduceMotion(bool on) {
  if (reduceMotion_ == on) return;
  reduceMotion_ = on;
  emit reduceMotionChanged();
}

bool WorkspaceViewRules::isRightToLeft(const QString& languageCode) const {
  return !languageCode.isEmpty() && LanguageCode::fromRaw(languageCode).isRightToLeft();
}

QString WorkspaceViewRules::actionLanguageName(const QString& code,
                                               const QString& interfaceLanguage) const {
  return LanguageNames::capitalizedName(LanguageCode::fromRaw(code), interfaceLanguage);
}

}  // namespace quor
