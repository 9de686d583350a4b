/*
 * Ties the assistant's reply stream to the application object for quitting, so the application
 * must exist before this is called; the services' owner parents the watcher.
 */
#include "QuorTranslate/wiring/termination_wiring.h"

#include "QuorTranslate/termination_watcher.h"

#include <QCoreApplication>

namespace quor {

TerminationWatcher* wireTerminationWatcher(const AppServices& services) {
  QCoreApplication* application = QCoreApplication::instance();
  if (!application) return nullptr;
  return new TerminationWatcher(services.assistantStream, *application,
                                TerminationWatcher::kDisconnectLimit, services.owner);
}

}  // namespace quor
