/*
 * Keeps what the home screen shows as flags and optionals, read through getters and announced by
 * one changed() signal. A quick entry travels from QuickEntryInbox::receive() to
 * HomeModel::handle() and may wait in one of three slots: pendingQuickEntry_ until the route is
 * ready, pendingDestination_ until the consent sheet closes, queuedDestination_ until the open
 * overlays close. The user interface therefore has to report each dismissal through the matching
 * DidDismiss method, or the waiting screen does not open.
 */
#pragma once

// The phone layout's home navigation: the selected tab and each tab's path, the full-screen
// overlays (assistant, meeting, subtitles sheet, entertainment subtitles, the AI-processing
// consent sheet), the note on why the last session stopped, and the quick-entry requests waiting
// to be applied. It changes nothing outside itself except the consent flag in the settings.
// GUI thread; every property notifies only when its value changes.

#include "../quick_entry_outcome.h"
#include "subtitles_control_publisher.h"

#include "QuorFeatures/app/models/app_model.h"
#include "QuorFeatures/live/models/live_session_model.h"
#include "QuorFeatures/settings/models/settings_store.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

namespace quor {

class Localizer;

enum class HomeTab { home, profile };
enum class AppRoute { settings, about, changelog };
enum class HomeNoteAction { retry, openAppSettings };
// The two screens that open() guards with consent; flag() maps each to its presented flag.
enum class ConsentDestination { meeting, subtitleSheet };

// The mode is kept beside the state because a retry needs it to choose between the meeting and the
// subtitles sheet. Equality is what set() uses to skip a repeated note.
struct HomeNote {
  SessionState state;
  TranslationMode mode = TranslationMode::conversation;
  bool operator==(const HomeNote&) const = default;
};

class HomeModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool isAssistantPresented READ isAssistantPresented NOTIFY changed)
  Q_PROPERTY(bool isMeetingPresented READ isMeetingPresented NOTIFY changed)
  Q_PROPERTY(bool isSubtitleSheetPresented READ isSubtitleSheetPresented NOTIFY changed)
  Q_PROPERTY(bool isEntertainmentPresented READ isEntertainmentPresented NOTIFY changed)
  Q_PROPERTY(bool isConsentPresented READ isConsentPresented NOTIFY changed)
  Q_PROPERTY(bool showsTabBar READ showsTabBar NOTIFY changed)
  Q_PROPERTY(bool hasNote READ hasNote NOTIFY changed)

 public:
  // `settings` may be null: then no consent is ever asked.
  HomeModel(LiveSessionModel& session, SettingsStore* settings, QObject* parent = nullptr);

  QuickEntryOutcome handle(QuickEntry entry, const Route& route);
  void routeChanged(const Route& route);
  // Reads and clears in one step, so one request switches the microphone on once: the first call
  // gives true, the next false. No changed() is emitted for the clearing.
  bool takeAutoMic() { return std::exchange(autoMicRequested_, false); }
  bool takeAutoStart() { return std::exchange(autoStartRequested_, false); }
  void openMeeting() { open(ConsentDestination::meeting); }
  void openSubtitleSheet() { open(ConsentDestination::subtitleSheet); }
  // Opens directly, without the consent check that the meeting and the subtitles sheet go through.
  void openAssistant() { set(isAssistantPresented_, true); }
  // Replaces the path of the selected tab with this one page, so goBack() leads straight to the
  // tab's root.
  void openSettings() { setPath({AppRoute::settings}); }
  void goBack();
  void overlayDidDismiss();
  void acceptConsent();
  void declineConsent();
  void consentSheetDidDismiss();
  // Call this first and subtitleSheetDidDismiss() after the sheet has gone; the second call
  // presents entertainment.
  void subtitleSessionWentLive();
  void subtitleSheetDidDismiss();
  void closeEntertainment() { set(isEntertainmentPresented_, false); }
  // Reads the request and state from the session, so both must still be those of the session that
  // ended.
  void sessionEnded();
  void sessionStarted() { setNote(std::nullopt); }
  void dismissNote() { setNote(std::nullopt); }
  void sceneEnteredBackground();
  void reset();
  void perform(HomeNoteAction action, const std::function<void()>& openAppSettings);

  // Empty when the end needs no explanation, such as a stop by the user.
  static std::optional<HomeNote> note(const SessionState& state, TranslationMode mode);
  // Empty when the note offers no button: a session that ended, or a failure other than
  // permission, network or a busy server.
  static std::optional<HomeNoteAction> action(const HomeNote& note);
  static QString message(const HomeNote& note, const Localizer* localizer);

  // Fields.
  HomeTab selectedTab() const { return selectedTab_; }
  void setSelectedTab(HomeTab tab) { set(selectedTab_, tab); }
  const QList<AppRoute>& homePath() const { return homePath_; }
  const QList<AppRoute>& profilePath() const { return profilePath_; }
  const QList<AppRoute>& path() const {
    return selectedTab_ == HomeTab::profile ? profilePath_ : homePath_;
  }
  void setPath(QList<AppRoute> path);
  bool isAssistantPresented() const { return isAssistantPresented_; }
  void setAssistantPresented(bool shown) { set(isAssistantPresented_, shown); }
  bool isMeetingPresented() const { return isMeetingPresented_; }
  // Sets the flag as it is, with no consent check; openMeeting() is the way in that asks.
  void setMeetingPresented(bool shown) { set(isMeetingPresented_, shown); }
  bool isSubtitleSheetPresented() const { return isSubtitleSheetPresented_; }
  void setSubtitleSheetPresented(bool shown) { set(isSubtitleSheetPresented_, shown); }
  bool isEntertainmentPresented() const { return isEntertainmentPresented_; }
  const std::optional<HomeNote>& currentNote() const { return note_; }
  bool hasNote() const { return note_.has_value(); }
  bool isConsentPresented() const { return isConsentPresented_; }
  std::optional<ConsentDestination> pendingDestination() const { return pendingDestination_; }
  std::optional<QuickEntry> pendingQuickEntry() const { return pendingQuickEntry_; }
  bool autoMicRequested() const { return autoMicRequested_; }
  bool autoStartRequested() const { return autoStartRequested_; }
  std::optional<ConsentDestination> queuedDestination() const { return queuedDestination_; }
  bool isEntertainmentPending() const { return isEntertainmentPending_; }
  bool needsConsent() const;
  // Follows the selected tab. With settings open under home and an empty profile path, the bar is
  // hidden on home and shown on profile.
  bool showsTabBar() const { return path().isEmpty(); }

 signals:
  void changed();

 private:
  // Both arguments must deduce the same T, so callers wrap a value in std::optional before passing
  // it for an optional field.
  template <typename T>
  void set(T& field, T value) {
    if (field == value) return;
    // Stored before the signal, so a slot that reads the getter sees the new value. A method that
    // sets several fields emits once per changed field, and slots can run between the steps.
    field = std::move(value);
    emit changed();
  }
  void setNote(std::optional<HomeNote> note) { set(note_, std::move(note)); }
  bool requireConsent(ConsentDestination destination);
  void open(ConsentDestination destination);
  // Returns a reference to the member, so set() can compare and write through it. A new
  // destination needs its own branch here, or it would raise the subtitles sheet.
  bool& flag(ConsentDestination destination) {
    return destination == ConsentDestination::meeting ? isMeetingPresented_
                                                      : isSubtitleSheetPresented_;
  }
  // Entertainment and the consent sheet are left out: a quick entry handles the consent sheet
  // separately and does not queue behind entertainment.
  bool anyOverlay() const {
    return isAssistantPresented_ || isMeetingPresented_ || isSubtitleSheetPresented_;
  }
  void clearAutomatic();

  // Guarded pointers become null when their object is destroyed, which is why the methods test
  // them before use.
  QPointer<LiveSessionModel> session_;
  QPointer<SettingsStore> settings_;
  HomeTab selectedTab_ = HomeTab::home;
  QList<AppRoute> homePath_;
  QList<AppRoute> profilePath_;
  bool isAssistantPresented_ = false;
  bool isMeetingPresented_ = false;
  bool isSubtitleSheetPresented_ = false;
  bool isEntertainmentPresented_ = false;
  std::optional<HomeNote> note_;
  bool isConsentPresented_ = false;
  // Where to go after the consent sheet; empty once declined.
  std::optional<ConsentDestination> pendingDestination_;
  // Held during launch, and dropped when the scene enters the background or the route turns to
  // anything but ready.
  std::optional<QuickEntry> pendingQuickEntry_;
  bool autoMicRequested_ = false;
  bool autoStartRequested_ = false;
  // Opened by overlayDidDismiss() when none of the three overlays is left.
  std::optional<ConsentDestination> queuedDestination_;
  // True between the session going live and the subtitles sheet being gone.
  bool isEntertainmentPending_ = false;
};

// Where quick-entry requests enter: applies each to the home model, logs the outcome, ends a
// running subtitles session when asked, and refreshes the subtitles control.
class QuickEntryInbox {
 public:
  QuickEntryInbox(std::function<Route()> route, HomeModel& home, LiveSessionModel& session,
                  SubtitlesControlPublisher& control,
                  std::function<QCoro::Task<void>()> endSubtitles, std::function<void()> dumpLog);

  QCoro::Task<void> receive(QuickEntry entry);
  void redrawControl();

 private:
  // Asked at each request, so an entry is judged by the route at that moment.
  std::function<Route()> route_;
  QPointer<HomeModel> home_;
  QPointer<LiveSessionModel> session_;
  // A plain reference, unlike the guarded pointers above, so the publisher must outlive the inbox.
  SubtitlesControlPublisher& control_;
  // May be empty, and then a stopSubtitles outcome is logged but ends nothing.
  std::function<QCoro::Task<void>()> endSubtitles_;
  std::function<void()> dumpLog_;
};

}  // namespace quor
