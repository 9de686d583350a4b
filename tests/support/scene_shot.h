#pragma once

// For the programs that write views as PNGs to look at: a scene given as QML text, shown,
// left to settle, and grabbed.

#include <QDir>
#include <QEventLoop>
#include <QQuickView>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <cstdio>

namespace quor::testing {

// Loads `qml` into `view`; false, with the errors printed, when it does not load.
inline bool loadScene(QQuickView& view, const QString& qml) {
  view.setSource(
      QUrl(QStringLiteral("data:text/plain,") + QString::fromUtf8(QUrl::toPercentEncoding(qml))));
  if (view.status() == QQuickView::Ready) return true;
  for (const auto& e : view.errors()) std::fprintf(stderr, "%s\n", qPrintable(e.toString()));
  return false;
}

// Shows the view, lets it settle for `settle`, saves it as `name`.png in `out` and prints the
// path; false when the picture could not be saved.
inline bool showAndSave(QQuickView& view, const QDir& out, const QString& name,
                        std::chrono::milliseconds settle) {
  view.show();
  QEventLoop wait;
  QTimer::singleShot(settle, &wait, &QEventLoop::quit);
  wait.exec();
  const QString path = out.filePath(name + QStringLiteral(".png"));
  if (!view.grabWindow().save(path)) return false;
  std::printf("%s\n", qPrintable(path));
  return true;
}

}  // namespace quor::testing
