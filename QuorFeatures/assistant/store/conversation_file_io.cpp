/*
 * Supplies the live read and write functions, both of which report failure instead of leaving or
 * returning partial content.
 */
#include "QuorFeatures/assistant/store/conversation_file_io.h"

#include <QFile>
#include <QSaveFile>

namespace quor {

namespace {

constexpr auto kPrivateFile = QFile::ReadOwner | QFile::WriteOwner;

bool writeAtomically(const QByteArray& bytes, const QString& path) {
  QSaveFile out(path);
  // Writing in place would let a crash leave half a file.
  out.setDirectWriteFallback(false);
  if (!out.open(QIODevice::WriteOnly)) return false;
  // The permissions are narrowed before any byte is written. A short write is cancelled, which
  // leaves the previous file untouched.
  if (!out.setPermissions(kPrivateFile) || out.write(bytes) != bytes.size()) {
    out.cancelWriting();
    return false;
  }
  return out.commit();
}

std::optional<QByteArray> readWhole(const QString& path) {
  QFile in(path);
  if (!in.open(QIODevice::ReadOnly)) return std::nullopt;
  QByteArray bytes = in.readAll();
  // `readAll` returns whatever it got before an error, so the bytes alone cannot show a failed
  // read.
  if (in.error() != QFileDevice::NoError) return std::nullopt;
  return bytes;
}

}  // namespace

ConversationFileIO ConversationFileIO::live() { return {&writeAtomically, &readWhole}; }

}  // namespace quor
