#pragma once

// How the conversation store reads and writes a file's whole content. The store does every other
// file system step (folders, removal, size and existence probes) itself; tests swap this seam to
// make reads or writes fail.
//
//   ConversationFileIO io = ConversationFileIO::live();
//   if (!io.write(bytes, path)) ...        // the folder must exist already
//   std::optional<QByteArray> data = io.read(path);

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace quor {

struct ConversationFileIO {
  // Stores `bytes` as the whole content of the file at `path`; false when it could not.
  std::function<bool(const QByteArray& bytes, const QString& path)> write;
  // The whole content of the file at `path`, or none.
  std::function<std::optional<QByteArray>(const QString& path)> read;

  // Writes replace the file atomically (a reader sees the old or the new content, whole) and
  // leave it readable by the user alone; reads take the file in one go.
  static ConversationFileIO live();
};

}  // namespace quor
