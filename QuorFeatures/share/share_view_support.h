#pragma once

// What the share views ask of C++: the share texts in the interface language (each call names the
// language, so a binding that passes localizer.language follows a change of language), the
// picker's candidates, and the clipboard.

#include "core/localization/localizer.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

namespace quor {

class ShareTexts : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(quor::Localizer* localizer READ localizer WRITE setLocalizer NOTIFY localizerChanged)

 public:
  using QObject::QObject;

  Localizer* localizer() const { return localizer_; }
  void setLocalizer(Localizer* localizer);

  Q_INVOKABLE QString name(const QString& code, const QString& language) const;
  // kind: "count", "unknown" or "notApplied".
  Q_INVOKABLE QString viewers(const QString& kind, int count, const QString& language) const;
  // row: {code, isDefault, viewers, count} as ShareModel.languageRows gives it.
  Q_INVOKABLE QString rowLabel(const QVariantMap& row, const QString& language) const;
  Q_INVOKABLE QString atMax(int maxLanguages, const QString& language) const;
  // kind: as ShareModel.languagesError.
  Q_INVOKABLE QString error(const QString& kind, int maxLanguages, const QString& language) const;
  // warnings: [{code, viewers}] as ShareModel.removalWarning.
  Q_INVOKABLE QString confirmTitle(const QVariantList& warnings, const QString& language) const;
  Q_INVOKABLE QString confirmBody(const QVariantList& warnings, const QString& defaultCode,
                                  const QString& language) const;
  // The sheet's pair note; an empty source is automatic detection.
  Q_INVOKABLE QString pairNote(const QString& source, const QString& target,
                               const QString& language) const;
  // The catalogue less `excluded`, by name in `language`, narrowed by `query`:
  // [{code, title (native name), subtitle (name in language, empty when the same)}].
  Q_INVOKABLE QVariantList candidates(const QStringList& excluded, const QString& query,
                                      const QString& language) const;

 signals:
  void localizerChanged();

 private:
  QPointer<Localizer> localizer_;
};

class ShareClipboard : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  using QObject::QObject;
  // Puts `text` on the clipboard as plain text; true only when the clipboard then holds it.
  Q_INVOKABLE bool copy(const QString& text) const;
};

}  // namespace quor
