#pragma once

// The engine's `Texts` singleton (QuorDesign's Texts.qml) is the one lookup every view's texts go
// through. A host points it at the localizer before it loads views:
//
//   quor::design::useLocalizer(engine, &localizer);
//   view.setSource(...);

class QObject;
class QQmlEngine;

namespace quor::design {

// Returns false when the engine has no QuorDesign module to hold the singleton.
bool useLocalizer(QQmlEngine& engine, QObject* localizer);

}  // namespace quor::design
