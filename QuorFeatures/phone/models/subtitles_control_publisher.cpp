/*
 * Stores the on/off flag, then calls reload_ when the value differs from the last one published or
 * the caller forces it. appGroupStore opens the shared store, and readFlag turns its text back
 * into a Boolean.
 */
#include "subtitles_control_publisher.h"

#include "core/log/log.h"
#include "core/quickentry/quick_entry.h"

namespace quor {

SubtitlesControlPublisher::SubtitlesControlPublisher(UserDefaults* store,
                                                     std::function<void()> reload)
    : store_(store), reload_(std::move(reload)) {}

void SubtitlesControlPublisher::publish(bool isOn, bool force) {
  if (store_ == nullptr) {
    log::info(Log::quickEntry(), "quick_entry no_app_group");
    return;
  }
  const QString key = SubtitlesControlKeys::isOn.toString();
  if (const DefaultsWrite written =
          store_->setData(key, isOn ? QByteArrayLiteral("true") : QByteArrayLiteral("false"));
      !written) {
    log::info(Log::quickEntry(), "the subtitles control flag could not be written: %1",
              pub(written.error()));
  }
  (void)store_->flush();
  // lastPublished_ starts empty, so the first publish calls reload_ for either value; a repeated
  // value is still written to the store.
  if (!force && lastPublished_ == isOn) return;
  lastPublished_ = isOn;
  if (reload_) reload_();
}

std::unique_ptr<DefaultsSuite> SubtitlesControlPublisher::appGroupStore(
    const std::optional<QString>& appGroup) {
  if (!appGroup || appGroup->isEmpty()) return nullptr;
  return DefaultsSuite::suite(QStringLiteral("group.") + *appGroup);
}

std::optional<bool> SubtitlesControlPublisher::readFlag(const UserDefaults& store) {
  const auto bytes = store.data(SubtitlesControlKeys::isOn.toString());
  if (!bytes) return std::nullopt;
  // Exact bytes are required: an absent value or other text gives none, not false.
  if (*bytes == "true") return true;
  if (*bytes == "false") return false;
  return std::nullopt;
}

}  // namespace quor
