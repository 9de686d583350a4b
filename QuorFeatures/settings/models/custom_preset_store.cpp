#include "custom_preset_store.h"

#include "core/log/log.h"
#include "core/text/text.h"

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
  if (const std::optional<QByteArray> data = DataFiles::read(filePath_)) {
    presets_ = CustomPresetFile::decode(*data, now_(),
                                        [this] { return CustomPresetFile::makeID(now_()); });
  }
}

CustomPresetSaveResult CustomPresetStore::save(const std::optional<QString>& id,
                                               const QString& name, const QString& domain,
                                               const QString& topic, const QString& terms,
                                               const QString& speakers) {
  using R = CustomPresetSaveResult;
  if (!id && presets_.size() >= CustomPresetFile::maxPresets) return R{R::LimitReached{}};
  const QString trimmedName = text::trimmedContext(name);
  if (CustomPresetFile::isDuplicateName(trimmedName, presets_, id)) return R{R::DuplicateName{}};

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
  if (!removed && !removed.error().noSuchFile) {
    log::error(Log::contextPresets(), "custom topics were not wiped: count=%1 error=%2",
               pub(presets_.size()), removed.error().description);
    return;
  }
  setPresets({});
}

void CustomPresetStore::setPresets(QList<CustomPreset> presets) {
  if (presets == presets_) return;
  const qsizetype before = presets_.size();
  presets_ = std::move(presets);
  emit presetsChanged();
  if (presets_.size() != before) emit countChanged();
}

std::expected<void, QString> CustomPresetStore::write(const QList<CustomPreset>& presets,
                                                      const QDateTime& at) {
  auto bytes = encode_(presets, at);
  if (!bytes) return std::unexpected(bytes.error());
  return DataFiles::write(filePath_, *bytes);
}

}  // namespace quor
