#pragma once

// The application's own data files: written whole and atomically, private to the user (folders
// 0700, files 0600). Linux has no backup-exclusion mark, so none is set.

#include <QByteArray>
#include <QString>

#include <expected>
#include <optional>

namespace quor::DataFiles {

// <XDG data>/io.quortech.translate/<relative path>.
QString path(const QString& relative);

// Creates the folder as needed (each new level 0700), then replaces the file in one step.
std::expected<void, QString> write(const QString& file, const QByteArray& bytes);
// The whole file; none when it cannot be read or is no regular file. Files over `limit` bytes
// are not read.
std::optional<QByteArray> read(const QString& file, qint64 limit = 16 * 1024 * 1024);

struct RemoveError {
  bool noSuchFile = false;
  QString description{};
};
std::expected<void, RemoveError> remove(const QString& file);

}  // namespace quor::DataFiles
