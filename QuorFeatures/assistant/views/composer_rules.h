#pragma once

// What the assistant's composer derives from the chat model: the draft's length cap, whether a
// draft holds anything to send, and the model picker's options.
//
//   draft = AssistantComposer::capDraft(draft);              // at most 32,000 UTF-16 units
//   options = AssistantComposer::modelOptions({}, "vendor/model-a");  // [{model-a}]

#include "QuorDesign/select/ice_select_rules.h"

#include <QtQml/qqmlregistration.h>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace quor {
namespace AssistantComposer {

inline constexpr qsizetype kDraftLimit = 32'000;
// Shown and offered when there is no model to name.
inline constexpr char16_t kNoModel = u'\u2014';

// The draft cut to its first kDraftLimit units, never ending in half a surrogate pair.
QString capDraft(const QString& draft);
// A draft that is not blank once trimmed.
bool hasText(const QString& draft);
// The part after the last "/", or the whole identifier.
QString modelTitle(const QString& identifier);
// One option per available identifier; without any, the model choice alone, else "—".
QList<design::IceSelectOption> modelOptions(const QStringList& available,
                                            const std::optional<QString>& choice);

}  // namespace AssistantComposer

// The composer's rules for the views.
class ComposerRules : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(AssistantComposerRules)
  QML_SINGLETON
  Q_PROPERTY(QString noModel READ noModel CONSTANT)

 public:
  using QObject::QObject;

  static QString noModel() { return QString(QChar(AssistantComposer::kNoModel)); }

  Q_INVOKABLE QString capDraft(const QString& draft) const;
  Q_INVOKABLE bool hasText(const QString& draft) const;
  // `choice` is the model choice or an empty string for none; gives [{id, title}].
  Q_INVOKABLE QVariantList modelOptions(const QStringList& available, const QString& choice) const;
};

}  // namespace quor
