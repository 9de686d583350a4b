#pragma once

// What the badge view shows of the session's state: the dot, the localised line and the one
// action of some failures. Read anew whenever the state or the interface language changes.

#include "live_session_model.h"

#include "core/localization/localizer.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QString>

namespace quor {

class StatusBadgeModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(quor::LiveSessionModel* session READ session WRITE setSession NOTIFY changed)
  Q_PROPERTY(quor::Localizer* localizer READ localizer WRITE setLocalizer NOTIFY changed)
  Q_PROPERTY(QString text READ text NOTIFY changed)
  // "muted", "warning", "accent" or "danger".
  Q_PROPERTY(QString dot READ dot NOTIFY changed)
  // "retry", "openSettings" or empty.
  Q_PROPERTY(QString action READ action NOTIFY changed)
  Q_PROPERTY(QString actionText READ actionText NOTIFY changed)

 public:
  explicit StatusBadgeModel(QObject* parent = nullptr);

  LiveSessionModel* session() const { return session_; }
  void setSession(LiveSessionModel* session);
  Localizer* localizer() const { return localizer_; }
  void setLocalizer(Localizer* localizer);

  QString text() const;
  QString dot() const;
  QString action() const;
  QString actionText() const;

 signals:
  void changed();

 private:
  SessionState state() const;

  QPointer<LiveSessionModel> session_;
  QPointer<Localizer> localizer_;
  QMetaObject::Connection stateConnection_;
  QMetaObject::Connection languageConnection_;
};

}  // namespace quor
