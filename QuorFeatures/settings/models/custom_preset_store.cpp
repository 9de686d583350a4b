/*
 * Loads the stored topics once at construction, then serves them from memory. Both save and remove
 * edit a copy of the list, hand it to write and adopt it through setPresets only when writing
 * succeeded, so a failed write leaves list and observers untouched. The constructor sets
 * unreadable_ when the file yields no list; a later write moves that file aside first, and
 * removeAll drops the mark along with the file.
 */
#include "custom_preset_store.h"

#include "core/log/log.h"
#include "core/text/text.h"

#include <QFile>
#include <QFileInfo>

namespace quor {

QString CustomPresetStore::defaultFilePath() {
  return DataFiles::path(QStringLiteral("Topics/") + QLatin1String(kFileName));
}

CustomPresetStore::Encode CustomPresetStore::fileEncoder() {
  return [](const QList<CustomPreset>& presets,
            const QDateTime& now) -> std::expected<QByteArray, QString> {
    return CustomPresetFile::encode(presets, now);
  };
}

CustomPresetStore::CustomPresetStore(QString filePath, Clock now, Encode encode,
                                     RemoveFile removeFile, QObject* parent)
    : QObject(parent),
      filePath_(std::move(filePath)),
      now_(std::move(now)),
      encode_(std::move(encode)),
      removeFile_(std::move(removeFile)) {
  const QFileInfo info(filePath_);
  // QFileInfo::exists is false for a link whose target is gone, so links are tested separately.
  // Such a link goes on to the read below instead of counting as a first run with no file.
  if (!info.exists() && !info.isSymLink()) return;
  std::optional<QList<CustomPreset>> presets;
  if (const std::optional<QByteArray> data = DataFiles::read(filePath_)) {
    presets = CustomPresetFile::decodeIfUsable(*data, now_(),
                                               [this] { return CustomPresetFile::makeID(now_()); });
  }
  if (presets) {
    presets_ = std::move(*presets);
  } else {
    log::error(Log::contextPresets(), "custom topics are unreadable; kept as stored");
    unreadable_ = true;
  }
}

// The limit applies only to a new topic, so editing still works with a full list. The name is
// compared and stored in its trimmed form.
CustomPresetSaveResult CustomPresetStore::save(const std::optional<QString>& id,
                                               const QString& name, const QString& domain,
                                               const QString& topic, const QString& terms,
                                               const QString& speakers) {
  using R = CustomPresetSaveResult;
  if (!id && presets_.size() >= CustomPresetFile::maxPresets) return R{R::LimitReached{}};
  const QString trimmedName = text::trimmedContext(name);
  if (CustomPresetFile::isDuplicateName(trimmedName, presets_, id)) return R{R::DuplicateName{}};

  // One reading of the clock serves the new id, the topic's timestamp and the file, so the three
  // agree.
  const QDateTime at = now_();
  CustomPreset preset{id.value_or(CustomPresetFile::makeID(at)),
                      trimmedName,
                      domain,
                      topic,
                      CustomPresetFile::normalizedTerms(terms),
                      speakers,
                      at.toMSecsSinceEpoch()};
  QList<CustomPreset> next = CustomPresetFile::upsert(preset, presets_);
  if (auto written = write(next, at); !written) {
    log::error(Log::contextPresets(), "custom topic was not saved: %1", written.error());
    return R{R::Failed{}};
  }
  setPresets(std::move(next));
  return R{R::Saved{preset}};
}

void CustomPresetStore::remove(const QString& id) {
  QList<CustomPreset> next = CustomPresetFile::remove(id, presets_);
  if (auto written = write(next, now_()); !written) {
    log::error(Log::contextPresets(), "custom topic was not deleted: %1", written.error());
    return;
  }
  setPresets(std::move(next));
}

void CustomPresetStore::removeAll() {
  auto removed = removeFile_(filePath_);
  // A file that is already missing counts as removed, so the list in memory is still emptied.
  // Other errors keep the list, which then still matches the file.
  if (!removed && !removed.error().noSuchFile) {
    log::error(Log::contextPresets(), "custom topics were not wiped: count=%1 error=%2",
               pub(presets_.size()), removed.error().description);
    return;
  }
  unreadable_ = false;
  setPresets({});
}

// Signals go out after the list is replaced, so slots read the new state. Renaming one of three
// topics emits only presetsChanged; deleting it takes the count from 3 to 2 and emits countChanged
// too.
void CustomPresetStore::setPresets(QList<CustomPreset> presets) {
  if (presets == presets_) return;
  const qsizetype before = presets_.size();
  presets_ = std::move(presets);
  emit presetsChanged();
  if (presets_.size() != before) emit countChanged();
}

std::expected<void, QString> CustomPresetStore::write(const QList<CustomPreset>& presets,
                                                      const QDateTime& at) {
  // Encoding comes first, so a list that cannot be encoded leaves the unreadable file where it is.
  auto bytes = encode_(presets, at);
  if (!bytes) return std::unexpected(bytes.error());
  if (unreadable_) {
    if (auto kept = keepUnreadableCopy(); !kept) return kept;
    unreadable_ = false;
  }
  return DataFiles::write(filePath_, *bytes);
}

std::expected<void, QString> CustomPresetStore::keepUnreadableCopy() {
  // Moved aside, never written over: an older copy keeps its name and this one takes the next.
  QString copy = unreadableCopyPath();
  for (int n = 2; QFileInfo::exists(copy) || QFileInfo(copy).isSymLink(); ++n) {
    copy = unreadableCopyPath() + u'.' + QString::number(n);
  }
  QFile file(filePath_);
  if (!file.rename(copy)) {
    return std::unexpected(QStringLiteral("unreadable file not kept: ") + file.errorString());
  }
  return {};
}

}  // namespace quor
