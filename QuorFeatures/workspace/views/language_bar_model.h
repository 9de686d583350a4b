#pragma once

// The language bar's values: the two drop-downs' options and choices over the saved language
// pair, read again whenever the pair or the recent languages change, and the three ways to
// change them (source, target, swap), written through the languages model.

#include "QuorFeatures/live/models/live_session_model.h"
#include "core/localization/localizer.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QVariantList>

namespace quor {

class LanguageBarModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(quor::LiveSessionModel* session READ session WRITE setSession NOTIFY sessionChanged)
  // Titles the automatic option; without one the key stands.
  Q_PROPERTY(quor::Localizer* localizer READ localizer WRITE setLocalizer NOTIFY localizerChanged)
  // [{id, title}]: "auto" first, then the codes offered.
  Q_PROPERTY(QVariantList sourceOptions READ sourceOptions NOTIFY optionsChanged)
  Q_PROPERTY(QVariantList targetOptions READ targetOptions NOTIFY optionsChanged)
  // The source's code, or "auto".
  Q_PROPERTY(QString sourceID READ sourceID NOTIFY pairChanged)
  Q_PROPERTY(QString targetID READ targetID NOTIFY pairChanged)
  Q_PROPERTY(bool sourceIsAuto READ sourceIsAuto NOTIFY pairChanged)

 public:
  explicit LanguageBarModel(QObject* parent = nullptr);

  LiveSessionModel* session() const { return session_; }
  void setSession(LiveSessionModel* session);
  Localizer* localizer() const { return localizer_; }
  void setLocalizer(Localizer* localizer);

  QVariantList sourceOptions() const;
  QVariantList targetOptions() const;
  QString sourceID() const;
  QString targetID() const;
  bool sourceIsAuto() const;

  Q_INVOKABLE void selectSource(const QString& id);
  Q_INVOKABLE void selectTarget(const QString& code);
  Q_INVOKABLE void swap();

 signals:
  void sessionChanged();
  void localizerChanged();
  void optionsChanged();
  void pairChanged();

 private:
  void rebuildOptions();
  // Until the options are first read, changes only mark them stale: the view sets the session
  // and the localizer one after the other, and each would otherwise build them again (the names
  // of every language in the interface's, sorted).
  void buildOptions() const;

  QPointer<LiveSessionModel> session_;
  QPointer<Localizer> localizer_;
  mutable QVariantList sourceOptions_;
  mutable QVariantList targetOptions_;
  mutable bool optionsRead_ = false;
  QList<QMetaObject::Connection> connections_;
};

}  // namespace quor
