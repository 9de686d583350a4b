#pragma once

// The assistant's conversations of one account on the local disk: a JSON file per conversation,
// an index of their summaries that backs the chat list, and the photos of questions.
//
//   <root>/assistant/                       excluded from backups, shared by all accounts
//     <folderName(uid)>/index.json          the summaries, in index order
//     <folderName(uid)>/conversations/<id>.json
//     <folderName(uid)>/images/<conversation id>/<local id>.jpg
//
// The store is an actor: every operation runs to its end on the store's own thread, one at a
// time, and callers await it. Nothing reaches the caller as an error but the failures of save
// and saveImage; the rest degrades to an empty result, with one of two bare event names
// ("assistant.store_corrupt", "assistant.store_write_failed") handed to `log` on the store's
// thread. Ids of conversations and photos must be UUID texts (8-4-4-4-12 hexadecimal digits);
// anything else is refused before it can reach a path.
//
//   ConversationStore store(root, ConversationStore::FileIO::live(),
//                           [](const QString& event) { ... });
//   auto opening = store.open(uid);
//   co_await std::move(opening);
//   auto listing = store.list();
//   QList<ConversationSummary> chats = co_await std::move(listing);  // newest first
//   auto loading = store.load(chats.first().id);
//   std::optional<StoredConversation> chat = co_await std::move(loading);
//   auto saving = store.save(conversation);
//   ConversationStore::Result<> saved = co_await std::move(saving);
//   if (!saved && saved.error() == ConversationStore::StoreError::writeFailed) ...  // unsaved mark
//
// Calls may be started from any thread and need not wait for each other: they run in the order
// they were made, and each awaiting coroutine resumes on its own thread.
//
// The store must outlive every call awaited on it (the application keeps one for its life).

#include "QuorFeatures/assistant/store/conversation_file_io.h"

#include "core/assistant/stored_conversation.h"
#include "core/async/serial_executor.h"

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>

namespace quor {

class ConversationStore {
 public:
  using FileIO = ConversationFileIO;
  // Called on the store's thread with one event name.
  using Log = std::function<void(const QString& event)>;

  enum class StoreError {
    // A value failed validation, encoding, folder creation or writing.
    writeFailed,
    noAccount,
  };
  template <typename T = void>
  using Result = std::expected<T, StoreError>;

  static constexpr qsizetype maxConversations = 200;
  static constexpr std::int64_t maxFileBytes = 8'388'608;
  // Decimal on purpose.
  static constexpr std::int64_t maxImageBytes = 1'500'000;

  static constexpr auto kStoreCorrupt = "assistant.store_corrupt";
  static constexpr auto kStoreWriteFailed = "assistant.store_write_failed";

  // `root` is the folder that gets the "assistant" folder. Touches no file; starts closed.
  ConversationStore(QString root, FileIO io, Log log);
  ConversationStore(const ConversationStore&) = delete;
  ConversationStore& operator=(const ConversationStore&) = delete;
  ~ConversationStore();

  // The first 16 lower-case hexadecimal digits of the SHA-256 of the uid's UTF-8 bytes.
  static QString folderName(const QString& uid);

  // Opens the uid's folder, reading and repairing its index; creates nothing on disk.
  QCoro::Task<void> open(QString uid);
  QCoro::Task<void> close();
  // The summaries, greatest updatedAt first, equal ones by ascending id.
  QCoro::Task<QList<ConversationSummary>> list();
  // None when closed, for a bad id, or when the file is missing or damaged (a listed one is then
  // dropped with its files).
  QCoro::Task<std::optional<StoredConversation>> load(QString id);
  // Writes the conversation and its index entry, evicting the oldest beyond maxConversations.
  QCoro::Task<Result<>> save(StoredConversation conversation);
  // Removes one conversation with its photos ("delete" in the chat list).
  QCoro::Task<void> deleteConversation(QString id);
  // Removes every conversation and photo of the open account; it stays open.
  QCoro::Task<void> deleteAll();
  // Removes the uid's whole folder, open or not; closes the store when it was the open one.
  QCoro::Task<void> purge(QString uid);

  // The photo's bytes, unchanged.
  QCoro::Task<Result<>> saveImage(QByteArray bytes, QString conversationId, QString localId);
  // None when missing, unreadable or larger than maxImageBytes.
  QCoro::Task<std::optional<QByteArray>> loadImage(QString conversationId, QString localId);
  // Whether a file is there, whatever its size.
  QCoro::Task<bool> hasImage(QString conversationId, QString localId);

 private:
  // The operations themselves; on the store's thread only.
  void openNow(const QString& uid);
  void closeNow();
  QList<ConversationSummary> listNow() const;
  std::optional<StoredConversation> loadNow(const QString& id);
  Result<> saveNow(const StoredConversation& conversation);
  void deleteNow(const QString& id);
  void deleteAllNow();
  void purgeNow(const QString& uid);
  Result<> saveImageNow(const QByteArray& bytes, const QString& conversationId,
                        const QString& localId);
  std::optional<QByteArray> loadImageNow(const QString& conversationId,
                                         const QString& localId) const;
  bool hasImageNow(const QString& conversationId, const QString& localId) const;

  QString accountFolderOf(const QString& uid) const;
  QString conversationFile(const QString& id) const;
  QString imageFolder(const QString& conversationId) const;
  QString imageFile(const QString& conversationId, const QString& localId) const;

  void removeItem(const QString& path) const;
  bool writeIndex() const;
  bool ensureDirectories() const;
  void discard(const QString& id);
  void removeConversationFiles(const QString& id) const;
  QList<QString> evictionCandidates(const QList<ConversationSummary>& next,
                                    const QString& savedId) const;

  const QString root_;
  const FileIO io_;
  const Log log_;
  std::optional<QString> accountFolder_;
  QList<ConversationSummary> summaries_;
  std::unique_ptr<SerialExecutor> executor_;
};

}  // namespace quor
