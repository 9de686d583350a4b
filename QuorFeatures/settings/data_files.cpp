/*
 * Builds paths under the user's data folder and reads, replaces and removes whole files there.
 * write fills a temporary file that takes the target's place only at commit, so a failure before
 * that leaves the old content. Failures are returned as values, not thrown.
 */
#include "data_files.h"

#include "core/defaults/private_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace quor::DataFiles {

namespace {
constexpr auto kFolder = "io.quortech.translate";
constexpr auto kPrivateFile = QFile::ReadOwner | QFile::WriteOwner;
}  // namespace

QString path(const QString& relative) {
  return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QLatin1Char('/') +
         QLatin1String(kFolder) + QLatin1Char('/') + relative;
}

std::expected<void, QString> write(const QString& file, const QByteArray& bytes) {
  const QString folder = QFileInfo(file).absolutePath();
  if (!makePrivateFolder(folder)) {
    return std::unexpected(QStringLiteral("folder could not be created private"));
  }
  QSaveFile out(file);
  if (!out.open(QIODevice::WriteOnly)) return std::unexpected(out.errorString());
  // Set before any byte is written, so the content never sits in a file with wider permissions.
  if (!out.setPermissions(kPrivateFile)) return std::unexpected(out.errorString());
  // A short write counts as failure; cancelling keeps the existing file.
  if (out.write(bytes) != bytes.size()) {
    const QString error = out.errorString();
    out.cancelWriting();
    return std::unexpected(error);
  }
  if (!out.commit()) return std::unexpected(out.errorString());
  return {};
}

std::optional<QByteArray> read(const QString& file, qint64 limit) {
  // Opening a FIFO would wait for a writer; devices and folders are no data files either.
  if (!QFileInfo(file).isFile()) return std::nullopt;
  QFile in(file);
  if (!in.open(QIODevice::ReadOnly)) return std::nullopt;
  if (in.size() > limit) return std::nullopt;
  // The file may have grown since size() was asked. Requesting one byte more than the limit
  // reveals that: with a limit of 10, getting 11 bytes means too large.
  QByteArray bytes = in.read(limit + 1);
  if (bytes.size() > limit) return std::nullopt;
  return bytes;
}

std::expected<void, RemoveError> remove(const QString& file) {
  QFile f(file);
  if (!f.exists()) return std::unexpected(RemoveError{true, QStringLiteral("no such file")});
  if (!f.remove()) return std::unexpected(RemoveError{false, f.errorString()});
  return {};
}

}  // namespace quor::DataFiles
