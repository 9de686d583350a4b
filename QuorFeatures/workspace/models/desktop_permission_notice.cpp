/*
 * Works out which permission rows to show and what each one displays and triggers. `shownRows`
 * applies the dismissal rule and leaves the choice of rows to `rows`; the card functions then turn
 * a row into its keys, its callback and its busy state. Only the dismissed flag is stored, and the
 * rest is computed from the arguments.
 */
#include "desktop_permission_notice.h"

#include <QPointer>

#include <algorithm>

namespace quor {

using Row = DesktopPermissionNotice::Row;
using Kind = DesktopPermissionNotice::Kind;
using Action = DesktopPermissionNotice::Action;

DesktopPermissionNotice::DesktopPermissionNotice(QObject* parent) : QObject(parent) {}

void DesktopPermissionNotice::setDismissed(bool dismissed) {
  if (isDismissed_ == dismissed) return;
  isDismissed_ = dismissed;
  emit isDismissedChanged();
}

// The microphone row comes before the system-audio row. An undetermined microphone that cannot be
// requested, with system audio denied, gives two rows that both open settings.
std::vector<Row> DesktopPermissionNotice::rows(MicrophonePermission microphone,
                                               SystemAudioPermission systemAudio,
                                               bool canRequestMicrophone) {
  std::vector<Row> out;
  switch (microphone) {
    case MicrophonePermission::authorized:
      break;
    case MicrophonePermission::denied:
      out.push_back({Kind::microphone, Action::openSettings});
      break;
    case MicrophonePermission::notDetermined:
      out.push_back(
          {Kind::microphone, canRequestMicrophone ? Action::request : Action::openSettings});
      break;
  }
  // Only a denial gives a row; any other system-audio state adds nothing.
  if (systemAudio == SystemAudioPermission::denied) {
    out.push_back({Kind::systemAudio, Action::openSettings});
  }
  return out;
}

// Dismissed with no card wanted gives no rows. Dismissed with the card wanted gives the same rows
// as an open notice, which may still be none when nothing needs permission.
std::vector<Row> DesktopPermissionNotice::shownRows(bool isDismissed, bool wantsPermissionCard,
                                                    MicrophonePermission microphone,
                                                    SystemAudioPermission systemAudio,
                                                    bool canRequestMicrophone) {
  if (isDismissed && !wantsPermissionCard) return {};
  return rows(microphone, systemAudio, canRequestMicrophone);
}

// The fields are filled by position and are all strings, so a swapped pair would still compile;
// keep the order of `PermissionAction`. For system audio the row's `action` is not consulted, as
// settings is its only choice.
PermissionAction PermissionNoticeCard::action(const Row& row) {
  if (row.kind == Kind::systemAudio) {
    return {QStringLiteral("onboarding.permissions.systemAudio"),
            QStringLiteral("desktop.audio.openSettings"), QStringLiteral("gearshape"),
            QStringLiteral("desktop.permission.systemAudio"),
            QStringLiteral("desktop.permission.systemAudio.action")};
  }
  const bool request = row.action == Action::request;
  return {QStringLiteral("onboarding.permissions.microphone"),
          request ? QStringLiteral("desktop.permissions.requestMicrophone")
                  : QStringLiteral("desktop.audio.openSettings"),
          request ? QStringLiteral("mic.fill") : QStringLiteral("gearshape"),
          QStringLiteral("desktop.permission.microphone"),
          QStringLiteral("desktop.permission.microphone.action")};
}

// The test for both kinds has to come first, or a single-kind message would be chosen when both
// are missing. An empty list falls back to the card's general message.
QString PermissionNoticeCard::bannerMessageKey(const std::vector<Row>& rows) {
  const auto has = [&](Kind kind) {
    return std::any_of(rows.begin(), rows.end(), [kind](const Row& r) { return r.kind == kind; });
  };
  const bool microphone = has(Kind::microphone);
  const bool systemAudio = has(Kind::systemAudio);
  if (microphone && systemAudio) return QStringLiteral("desktop.permissions.banner.both");
  if (systemAudio) return QStringLiteral("desktop.permissions.banner.systemAudio");
  if (microphone) return QStringLiteral("desktop.permissions.banner.microphone");
  return QString::fromLatin1(kCardMessageKey);
}

// Runs at most one callback and skips one that is empty. Settings is opened with the audio source
// the row stands for.
void PermissionNoticeCard::perform(const Row& row, const Callbacks& callbacks) {
  if (row.kind == Kind::systemAudio) {
    if (callbacks.onOpenSettings) callbacks.onOpenSettings(AudioSourceKind::systemAudio);
  } else if (row.action == Action::request) {
    if (callbacks.onRequestMicrophone) callbacks.onRequestMicrophone();
  } else if (callbacks.onOpenSettings) {
    callbacks.onOpenSettings(AudioSourceKind::microphone);
  }
}

// A microphone row that opens settings stays usable even while a request is running.
bool PermissionNoticeCard::isBusy(const Row& row, bool isRequestingMicrophone) {
  return row.kind == Kind::microphone && row.action == Action::request && isRequestingMicrophone;
}

// The closure holds a `QPointer`, so it may outlive the notice: once that is destroyed, dismissing
// is skipped and the clear callback still runs.
std::function<void()> PermissionNoticeCard::dismissAction(
    DesktopPermissionNotice* notice, std::function<void()> clearWantsPermissionCard) {
  return [notice = QPointer(notice), clear = std::move(clearWantsPermissionCard)] {
    if (notice) notice->dismiss();
    if (clear) clear();
  };
}

}  // namespace quor
