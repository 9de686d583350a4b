#pragma once

// Which size tiles show as chosen: every tile whose value equals the selection, so equal values
// are chosen together and a selection matching none leaves all unchosen.

#include <QtQml/qqmlregistration.h>
#include <QList>
#include <QObject>
#include <QVariant>

namespace quor::design {

namespace IceSizeTilesRules {
template <typename T>
QList<bool> selectedFlags(const QList<T>& values, const T& selection) {
  QList<bool> out;
  out.reserve(values.size());
  for (const auto& value : values) out.append(value == selection);
  return out;
}
}  // namespace IceSizeTilesRules

class IceSizeTilesRulesSingleton : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(IceSizeTilesRules)
  QML_SINGLETON
 public:
  using QObject::QObject;
  Q_INVOKABLE bool isSelected(const QVariant& value, const QVariant& selection) const {
    return value.isValid() && value == selection;
  }
};

}  // namespace quor::design
