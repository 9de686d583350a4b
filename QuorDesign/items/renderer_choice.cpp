/*
 * Switches Qt Quick to its software renderer when /dev/dri lists no render node, unless either
 * backend variable is already set.
 */
#include "QuorDesign/items/renderer_choice.h"

#include <QDir>
#include <QQuickWindow>
#include <QSGRendererInterface>

namespace quor::design {

void preferSoftwareRendererWithoutGPU() {
  if (!qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND") ||
      !qEnvironmentVariableIsEmpty("QSG_RHI_BACKEND")) {
    return;
  }
  // Device nodes are listed only with QDir::System.
  const QStringList renderNodes =
      QDir(QStringLiteral("/dev/dri")).entryList({QStringLiteral("renderD*")}, QDir::System);
  if (renderNodes.isEmpty()) QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}

}  // namespace quor::design
