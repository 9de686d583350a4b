#include "core/defaults/private_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace quor {

namespace {
constexpr auto kPrivateFolder = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
}  // namespace

bool makePrivateFolder(const QString& folder) {
  // QDir::mkpath creates the levels above with the default mode, so each one is made here.
  QStringList missing;
  QString at = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
  while (!QFileInfo::exists(at)) {
    missing.prepend(at);
    const QString parent = QFileInfo(at).absolutePath();
    if (parent == at) break;
    at = parent;
  }
  for (const QString& level : missing) {
    if (!QDir().mkdir(level, kPrivateFolder) && !QFileInfo(level).isDir()) return false;
  }
  if (!QFileInfo(folder).isDir()) return false;
  return QFile::setPermissions(folder, kPrivateFolder);
}

}  // namespace quor
