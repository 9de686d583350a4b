#pragma once

// The workspace's permission notice: which permission rows to show for the microphone and
// system-audio states, what each row's button says and does, and whether the user closed the
// notice (for the life of the process). Closing also withdraws the microphone switch's request
// for the card, so the close button always closes.

#include "QuorFeatures/settings/permission_states.h"
#include "core/session/audio_source.h"

#include <QObject>
#include <QString>

#include <functional>
#include <vector>

namespace quor {

class DesktopPermissionNotice : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool isDismissed READ isDismissed WRITE setDismissed NOTIFY isDismissedChanged)

 public:
  enum class Kind { microphone, systemAudio };
  enum class Action { request, openSettings };
  struct Row {
    Kind kind = Kind::microphone;
    Action action = Action::openSettings;
    bool operator==(const Row&) const = default;
  };

  explicit DesktopPermissionNotice(QObject* parent = nullptr);

  bool isDismissed() const { return isDismissed_; }
  void setDismissed(bool dismissed);
  Q_INVOKABLE void dismiss() { setDismissed(true); }

  static std::vector<Row> rows(MicrophonePermission microphone, SystemAudioPermission systemAudio,
                               bool canRequestMicrophone);
  // The rows the workspace shows: none once dismissed, unless the microphone switch asks for
  // the card.
  static std::vector<Row> shownRows(bool isDismissed, bool wantsPermissionCard,
                                    MicrophonePermission microphone,
                                    SystemAudioPermission systemAudio, bool canRequestMicrophone);

 signals:
  void isDismissedChanged();

 private:
  bool isDismissed_ = false;
};

struct PermissionAction {
  QString descriptionKey;
  QString title;
  QString symbol;
  QString rowIdentifier;
  QString actionIdentifier;
  bool operator==(const PermissionAction&) const = default;
};

namespace PermissionNoticeCard {

inline constexpr auto kCardIdentifier = "desktop.permissionCard";
inline constexpr auto kCloseIdentifier = "desktop.permissionCard.close";
inline constexpr auto kCardMessageKey = "desktop.permissions.message";

struct Callbacks {
  std::function<void()> onRequestMicrophone = [] {};
  std::function<void(AudioSourceKind)> onOpenSettings = [](AudioSourceKind) {};
  std::function<void()> onDismiss = [] {};
};

PermissionAction action(const DesktopPermissionNotice::Row& row);
QString bannerMessageKey(const std::vector<DesktopPermissionNotice::Row>& rows);
void perform(const DesktopPermissionNotice::Row& row, const Callbacks& callbacks);
// Only the microphone request is held back while one runs.
bool isBusy(const DesktopPermissionNotice::Row& row, bool isRequestingMicrophone);
// The close button: dismisses the notice and clears the microphone switch's
// `wantsPermissionCard`, which would otherwise keep the card up.
std::function<void()> dismissAction(DesktopPermissionNotice* notice,
                                    std::function<void()> clearWantsPermissionCard);

}  // namespace PermissionNoticeCard

}  // namespace quor
