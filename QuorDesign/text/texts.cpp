#include "QuorDesign/text/texts.h"

#include <QByteArray>
#include <QObject>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QUrl>
#include <QVariant>

#include <memory>

namespace quor::design {

bool useLocalizer(QQmlEngine& engine, QObject* localizer) {
  // Importing the module through the engine registers it before any view has, so the singleton
  // can be set ahead of the first view.
  QQmlComponent probe(&engine);
  probe.setData(QByteArrayLiteral("import QtQml\nimport QuorDesign\n"
                                  "QtObject { readonly property QtObject texts: Texts }"),
                QUrl());
  const std::unique_ptr<QObject> made(probe.create());
  auto* texts = made ? made->property("texts").value<QObject*>() : nullptr;
  return texts && texts->setProperty("localizer", QVariant::fromValue(localizer));
}

}  // namespace quor::design
