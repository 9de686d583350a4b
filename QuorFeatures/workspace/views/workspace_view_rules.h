#pragma once

// The small rules the workspace's views read from QML: the writing direction of a caption's
// language, the language name in a fast action's title, and whether decorative motion may run.

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

class QQmlEngine;
class QJSEngine;

namespace quor {

class DesktopMotion;

class WorkspaceViewRules : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(WorkspaceViewRules)
  QML_SINGLETON
  // The desktop's reduce-motion setting, followed live; QUOR_REDUCE_MOTION=1 turns it on
  // whatever the desktop says. Writing it holds until the desktop's setting changes again.
  Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY reduceMotionChanged)

 public:
  explicit WorkspaceViewRules(QObject* parent = nullptr);
  // Follows `desktop` (not owned; it must outlive the rules) instead of the desktop's own.
  explicit WorkspaceViewRules(DesktopMotion* desktop, QObject* parent = nullptr);
  static WorkspaceViewRules* create(QQmlEngine*, QJSEngine*) { return new WorkspaceViewRules; }

  bool reduceMotion() const { return reduceMotion_; }
  void setReduceMotion(bool on);

  // False for an empty or unknown code.
  Q_INVOKABLE bool isRightToLeft(const QString& languageCode) const;
  // The language's name in the interface language, every word capitalised; the code itself
  // (capitalised) when the locale data cannot name it.
  Q_INVOKABLE QString actionLanguageName(const QString& code,
                                         const QString& interfaceLanguage) const;

 signals:
  void reduceMotionChanged();

 private:
  void follow(DesktopMotion* desktop);

  bool forced_ = false;
  bool reduceMotion_ = false;
};

}  // namespace quor
