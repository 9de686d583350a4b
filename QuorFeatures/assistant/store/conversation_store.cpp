/*
 * Keeps each account's chats on disk as one JSON file per chat, with photos in separate files and
 * an index of summaries. The public methods only pack their arguments into a job for the store's
 * executor; the matching ...Now methods do the work there and are the ones that touch the open
 * account's folder and the summaries in memory, without a lock. An account must be opened first:
 * before that the list is empty, loads give none and saves fail with `noAccount`, while a purge
 * works for any account. Ids become parts of paths, so they are checked to be UUID text
 * beforehand.
 */
#include "QuorFeatures/assistant/store/conversation_store.h"

#include "core/defaults/private_folder.h"
#include "core/json/json.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <sys/xattr.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

namespace quor {

namespace {

// Under the root the layout is assistant/<account>/index.json,
// assistant/<account>/conversations/<id>.json and assistant/<account>/images/<conversation
// id>/<photo id>.jpg. Changing a name here leaves existing files unfound.
constexpr auto kAssistantFolder = "assistant";
constexpr auto kIndexFile = "index.json";
constexpr auto kConversationsFolder = "conversations";
constexpr auto kImagesFolder = "images";
// The freedesktop attribute that backup tools read.
constexpr auto kBackupAttribute = "user.xdg.robots.backup";
constexpr std::string_view kBackupExcluded = "false";

QString joined(const QString& folder, const QString& name) {
  return folder + QLatin1Char('/') + name;
}

// Uses Qt's own file name encoding, so that the standard library and QFile address the same file.
std::filesystem::path nativePath(const QString& path) {
  return {QFile::encodeName(path).toStdString()};
}

// The size from the file's attributes, without opening it; anything but a readable regular file
// does not fit.
bool fitsWithin(const QString& path, std::int64_t limit) {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(nativePath(path), error);
  // A missing file also reports an error, so callers treat "not there" and "too large" alike.
  return !error && size <= static_cast<std::uintmax_t>(limit);
}

// Compact, as the files have always been written.
QByteArray encoded(const OrderedJson& value) {
  // The replace handler substitutes invalid UTF-8; the default one would throw in the middle of a
  // save.
  const std::string text = value.dump(-1, ' ', false, OrderedJson::error_handler_t::replace);
  return {text.data(), static_cast<qsizetype>(text.size())};
}

// Backup tools on file systems without user attributes have nothing to read, so that is no
// failure.
bool excludeFromBackups(const QString& folder) {
  const QByteArray path = QFile::encodeName(folder);
  // Flags of 0 create the attribute or overwrite it, so repeating this on every save succeeds.
  if (::setxattr(path.constData(), kBackupAttribute, kBackupExcluded.data(), kBackupExcluded.size(),
                 0) == 0) {
    return true;
  }
  return errno == ENOTSUP || errno == EOPNOTSUPP;
}

// The id breaks ties between equal times, so which chat is evicted does not depend on the order of
// the index.
bool olderFirst(const ConversationSummary& a, const ConversationSummary& b) {
  if (a.updatedAt != b.updatedAt) return a.updatedAt < b.updatedAt;
  return a.id < b.id;
}

}  // namespace

// An empty `log` is replaced by a function that does nothing, so the rest of the code calls `log_`
// without testing it.
ConversationStore::ConversationStore(QString root, FileIO io, Log log)
    : root_(std::move(root)),
      io_(std::move(io)),
      log_(log ? std::move(log) : [](const QString&) {}),
      executor_(std::make_unique<SerialExecutor>(
          QStringLiteral("io.quortech.translate.assistant.store"))) {}

ConversationStore::~ConversationStore() = default;

QString ConversationStore::folderName(const QString& uid) {
  // The first 16 hex digits are 8 bytes of the digest. The name has a fixed length and is valid in
  // a path whatever the uid contains, and `purge` can compute it again from the uid alone. Another
  // length or hash would point to a different folder.
  const QByteArray digest = QCryptographicHash::hash(uid.toUtf8(), QCryptographicHash::Sha256);
  return QString::fromLatin1(digest.toHex().left(16));
}

// Each call hands its operation to the store's thread; jobs are named before they are awaited
// (the g++ 12 coroutine rule, core/async/task.h).

QCoro::Task<void> ConversationStore::open(QString uid) {
  // The job owns its arguments, here and in the calls below, because it may run after the caller's
  // own values are gone.
  auto job = [this, uid = std::move(uid)] { openNow(uid); };
  return executor_->run(std::move(job));
}

QCoro::Task<void> ConversationStore::close() {
  auto job = [this] { closeNow(); };
  return executor_->run(std::move(job));
}

QCoro::Task<QList<ConversationSummary>> ConversationStore::list() {
  auto job = [this] { return listNow(); };
  return executor_->run(std::move(job));
}

QCoro::Task<std::optional<StoredConversation>> ConversationStore::load(QString id) {
  auto job = [this, id = std::move(id)] { return loadNow(id); };
  return executor_->run(std::move(job));
}

QCoro::Task<ConversationStore::Result<>> ConversationStore::save(StoredConversation conversation) {
  auto job = [this, conversation = std::move(conversation)] { return saveNow(conversation); };
  return executor_->run(std::move(job));
}

QCoro::Task<void> ConversationStore::deleteConversation(QString id) {
  auto job = [this, id = std::move(id)] { deleteNow(id); };
  return executor_->run(std::move(job));
}

QCoro::Task<void> ConversationStore::deleteAll() {
  auto job = [this] { deleteAllNow(); };
  return executor_->run(std::move(job));
}

QCoro::Task<void> ConversationStore::purge(QString uid) {
  auto job = [this, uid = std::move(uid)] { purgeNow(uid); };
  return executor_->run(std::move(job));
}

QCoro::Task<ConversationStore::Result<>> ConversationStore::saveImage(QByteArray bytes,
                                                                      QString conversationId,
                                                                      QString localId) {
  auto job = [this, bytes = std::move(bytes), conversationId = std::move(conversationId),
              localId = std::move(localId)] {
    return saveImageNow(bytes, conversationId, localId);
  };
  return executor_->run(std::move(job));
}

QCoro::Task<std::optional<QByteArray>> ConversationStore::loadImage(QString conversationId,
                                                                    QString localId) {
  auto job = [this, conversationId = std::move(conversationId), localId = std::move(localId)] {
    return loadImageNow(conversationId, localId);
  };
  return executor_->run(std::move(job));
}

QCoro::Task<bool> ConversationStore::hasImage(QString conversationId, QString localId) {
  auto job = [this, conversationId = std::move(conversationId), localId = std::move(localId)] {
    return hasImageNow(conversationId, localId);
  };
  return executor_->run(std::move(job));
}

// --- on the store's thread ---

void ConversationStore::openNow(const QString& uid) {
  // Open whatever the index holds: an unusable index is an empty list.
  accountFolder_ = accountFolderOf(uid);
  // Cleared before the early returns below, so that a missing or unusable index cannot leave the
  // previous account's chats in the list.
  summaries_.clear();

  const QString indexFile = joined(*accountFolder_, QLatin1String(kIndexFile));
  if (!fitsWithin(indexFile, maxFileBytes)) return;
  const std::optional<QByteArray> bytes = io_.read(indexFile);
  if (!bytes) return;
  const std::optional<Json> parsed = json::parse(*bytes);
  if (!parsed || !parsed->is_array()) return;

  QList<ConversationSummary> kept;
  QSet<QString> seen;
  bool dropped = false;
  for (const Json& element : *parsed) {
    Decoded<ConversationSummary> summary = ConversationSummary::fromJson(element);
    // The id is checked before it is used in a path. Of two entries with the same id the first one
    // counts and the later one is dropped, without touching any files.
    if (!summary || !isUuidText(summary->id) || seen.contains(summary->id)) {
      dropped = true;
      log_(QLatin1String(kStoreCorrupt));
      continue;
    }
    seen.insert(summary->id);
    if (fitsWithin(conversationFile(summary->id), maxFileBytes)) {
      kept.append(std::move(*summary));
      continue;
    }
    // The chat's file is missing or too large to be read, so its photos go with it.
    removeConversationFiles(summary->id);
    dropped = true;
    log_(QLatin1String(kStoreCorrupt));
  }
  // Assigned before the index is written, because `writeIndex` stores what `summaries_` holds. A
  // failed write can be ignored: the old index stays, and the next open drops the same entries
  // again.
  summaries_ = std::move(kept);
  if (dropped) (void)writeIndex();
}

void ConversationStore::closeNow() {
  accountFolder_.reset();
  summaries_.clear();
}

QList<ConversationSummary> ConversationStore::listNow() const {
  // Sorts a copy, newest first, so the order in memory and in the index file stays as it was.
  QList<ConversationSummary> sorted = summaries_;
  std::sort(sorted.begin(), sorted.end(),
            [](const ConversationSummary& a, const ConversationSummary& b) {
              if (a.updatedAt != b.updatedAt) return a.updatedAt > b.updatedAt;
              return a.id < b.id;
            });
  return sorted;
}

std::optional<StoredConversation> ConversationStore::loadNow(const QString& id) {
  if (!accountFolder_ || !isUuidText(id)) return std::nullopt;
  const QString file = conversationFile(id);
  // A missing or oversized file skips this block and ends in `discard`, as does one that does not
  // parse.
  if (fitsWithin(file, maxFileBytes)) {
    const std::optional<QByteArray> bytes = io_.read(file);
    // A file that is there but could not be read this time may read the next time; dropping it
    // would lose the conversation over a passing fault.
    if (!bytes) return std::nullopt;
    if (const std::optional<Json> parsed = json::parse(*bytes)) {
      Decoded<StoredConversation> conversation = StoredConversation::fromJson(*parsed);
      // Another schema version, or an id that differs from the file's name, counts as damage too,
      // and the chat is discarded below.
      if (conversation && conversation->schemaVersion == StoredConversation::currentSchemaVersion &&
          conversation->id == id) {
        return std::move(*conversation);
      }
    }
  }
  discard(id);
  return std::nullopt;
}

ConversationStore::Result<> ConversationStore::saveNow(const StoredConversation& conversation) {
  if (!accountFolder_) return std::unexpected(StoreError::noAccount);
  const auto failed = [this] {
    log_(QLatin1String(kStoreWriteFailed));
    return std::unexpected(StoreError::writeFailed);
  };
  if (!isUuidText(conversation.id)) return failed();
  const QByteArray bytes = encoded(conversation.toJson());
  // A file over the read limit would be dropped as damaged at the next open.
  if (bytes.size() > maxFileBytes) return failed();
  if (!ensureDirectories()) return failed();
  // The chat's file is written before the index that names it. Stopping in between leaves a file
  // without an entry, whereas the other order could leave an entry without a file, which the next
  // open would drop.
  if (!io_.write(bytes, conversationFile(conversation.id))) return failed();

  // Kept for the case that the index cannot be written: the list in memory then goes back to what
  // it was, and no evicted chat loses its files.
  QList<ConversationSummary> previous = summaries_;
  QList<ConversationSummary> next;
  next.reserve(summaries_.size() + 1);
  for (const ConversationSummary& entry : std::as_const(summaries_)) {
    if (entry.id != conversation.id) next.append(entry);
  }
  // The old entry was left out of the copy above, so saving a chat again replaces its summary
  // instead of adding a second one.
  next.append(conversation.summary());
  const QList<QString> evicted = evictionCandidates(next, conversation.id);
  next.removeIf(
      [&evicted](const ConversationSummary& entry) { return evicted.contains(entry.id); });

  summaries_ = std::move(next);
  if (!writeIndex()) {
    summaries_ = std::move(previous);
    // Returned directly and not through `failed`, because `writeIndex` has already logged the
    // failure.
    return std::unexpected(StoreError::writeFailed);
  }
  // Only now, so that the index on disk never names a removed file.
  for (const QString& id : evicted) removeConversationFiles(id);
  return {};
}

void ConversationStore::deleteNow(const QString& id) {
  if (!accountFolder_ || !isUuidText(id)) return;
  // Removes photos as well, even for a chat that was never saved. If the index write below fails,
  // the next open finds the entry without its file and drops it.
  removeConversationFiles(id);
  // A chat that was never saved has no entry, and maybe no folder to write an index into.
  if (summaries_.removeIf([&id](const ConversationSummary& entry) { return entry.id == id; }) > 0)
    (void)writeIndex();
}

void ConversationStore::deleteAllNow() {
  if (!accountFolder_) return;
  // Whole folders are removed, so files that no entry names go too. The account stays open, and a
  // later save creates the folders again.
  removeItem(joined(*accountFolder_, QLatin1String(kConversationsFolder)));
  removeItem(joined(*accountFolder_, QLatin1String(kImagesFolder)));
  removeItem(joined(*accountFolder_, QLatin1String(kIndexFile)));
  summaries_.clear();
}

void ConversationStore::purgeNow(const QString& uid) {
  const QString folder = accountFolderOf(uid);
  removeItem(folder);
  // Closing the purged account keeps later saves from creating its folder again; they fail with
  // `noAccount` until the next open. With no account open the comparison is false.
  if (accountFolder_ == folder) closeNow();
}

ConversationStore::Result<> ConversationStore::saveImageNow(const QByteArray& bytes,
                                                            const QString& conversationId,
                                                            const QString& localId) {
  if (!accountFolder_) return std::unexpected(StoreError::noAccount);
  // The order matters: both ids are checked before they form a path, and the folders exist before
  // the write. The first step that fails ends the chain.
  if (!isUuidText(conversationId) || !isUuidText(localId) || !ensureDirectories() ||
      !makePrivateFolder(imageFolder(conversationId)) ||
      !io_.write(bytes, imageFile(conversationId, localId))) {
    log_(QLatin1String(kStoreWriteFailed));
    return std::unexpected(StoreError::writeFailed);
  }
  return {};
}

std::optional<QByteArray> ConversationStore::loadImageNow(const QString& conversationId,
                                                          const QString& localId) const {
  if (!accountFolder_ || !isUuidText(conversationId) || !isUuidText(localId)) return std::nullopt;
  const QString file = imageFile(conversationId, localId);
  // A photo that is missing, too large or unreadable gives none in each case; unlike a damaged
  // chat, it is not removed.
  if (!fitsWithin(file, maxImageBytes)) return std::nullopt;
  return io_.read(file);
}

bool ConversationStore::hasImageNow(const QString& conversationId, const QString& localId) const {
  if (!accountFolder_ || !isUuidText(conversationId) || !isUuidText(localId)) return false;
  // Tests only that the file exists, without its size or content, so true does not promise that
  // `loadImageNow` returns bytes.
  return QFileInfo::exists(imageFile(conversationId, localId));
}

// Needs no open account, unlike the path builders below, which read `accountFolder_` and may be
// called only while it is set.
QString ConversationStore::accountFolderOf(const QString& uid) const {
  return joined(joined(root_, QLatin1String(kAssistantFolder)), folderName(uid));
}

QString ConversationStore::conversationFile(const QString& id) const {
  return joined(joined(*accountFolder_, QLatin1String(kConversationsFolder)),
                id + QLatin1String(".json"));
}

QString ConversationStore::imageFolder(const QString& conversationId) const {
  return joined(joined(*accountFolder_, QLatin1String(kImagesFolder)), conversationId);
}

QString ConversationStore::imageFile(const QString& conversationId, const QString& localId) const {
  return joined(imageFolder(conversationId), localId + QLatin1String(".jpg"));
}

void ConversationStore::removeItem(const QString& path) const {
  std::error_code error;
  // Takes a single file or a whole tree. Failures are only logged, so callers carry on with their
  // remaining steps.
  std::filesystem::remove_all(nativePath(path), error);
  // Nothing there (or a file where a folder on the way should be) is nothing to remove.
  if (error && error != std::errc::no_such_file_or_directory && error != std::errc::not_a_directory)
    log_(QLatin1String(kStoreWriteFailed));
}

bool ConversationStore::writeIndex() const {
  OrderedJson entries = OrderedJson::array();
  for (const ConversationSummary& entry : summaries_) entries.push_back(entry.toJson());
  // The index is rewritten whole each time, in the order of `summaries_`.
  if (io_.write(encoded(entries), joined(*accountFolder_, QLatin1String(kIndexFile)))) return true;
  log_(QLatin1String(kStoreWriteFailed));
  return false;
}

bool ConversationStore::ensureDirectories() const {
  const QString assistant = joined(root_, QLatin1String(kAssistantFolder));
  // The assistant folder must exist before the attribute can be set on it. A refusal for any
  // reason but missing support stops here, so nothing is saved into a folder that is not marked.
  return makePrivateFolder(assistant) && excludeFromBackups(assistant) &&
         makePrivateFolder(joined(*accountFolder_, QLatin1String(kConversationsFolder)));
}

void ConversationStore::discard(const QString& id) {
  const auto entry = std::find_if(summaries_.cbegin(), summaries_.cend(),
                                  [&id](const ConversationSummary& s) { return s.id == id; });
  // An id the index does not hold is left alone, so asking for an unknown chat removes and logs
  // nothing.
  if (entry == summaries_.cend()) return;
  // `id` must not refer to this entry's own string, which is gone after the erase while `id` is
  // still used below.
  summaries_.erase(entry);
  removeConversationFiles(id);
  log_(QLatin1String(kStoreCorrupt));
  (void)writeIndex();
}

void ConversationStore::removeConversationFiles(const QString& id) const {
  removeItem(conversationFile(id));
  removeItem(imageFolder(id));
}

QList<QString> ConversationStore::evictionCandidates(const QList<ConversationSummary>& next,
                                                     const QString& savedId) const {
  // If the limit were 3 and `next` held 5 entries, the excess would be 2 and the two oldest others
  // would be returned.
  const qsizetype excess = next.size() - maxConversations;
  if (excess <= 0) return {};
  QList<ConversationSummary> others;
  others.reserve(next.size());
  for (const ConversationSummary& entry : next) {
    // The chat being saved is never a candidate, even when its time is the oldest; otherwise a
    // save could remove the very file it had just written.
    if (entry.id != savedId) others.append(entry);
  }
  std::sort(others.begin(), others.end(), olderFirst);
  QList<QString> ids;
  for (qsizetype i = 0; i < excess && i < others.size(); ++i) ids.append(others[i].id);
  return ids;
}

}  // namespace quor
