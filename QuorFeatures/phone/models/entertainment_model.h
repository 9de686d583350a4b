#pragma once

// The sheet that prepares entertainment subtitles: a one-way session on the device's own sound
// (the microphone where the platform has none). It keeps a draft pair and topic, starts the
// session in subtitles mode or edits a running one, turns the start-up states into the sheet's
// status and errors, and hands over to the home model's entertainment screen once live.
// GUI thread; the observed fields notify only when their value changes.

#include "home_model.h"

#include "QuorFeatures/live/models/live_session_model.h"
#include "QuorFeatures/settings/models/topic_model.h"

#include <QObject>
#include <QPointer>

#include <optional>

namespace quor {

class Localizer;

enum class SubtitleSheetPurpose { start, edit };
enum class SubtitleSheetErrorAction { openAppSettings };

struct SubtitleSheetError {
  struct Failure {
    SessionState state;
    bool operator==(const Failure&) const = default;
  };
  struct MicrophonePermission {
    bool operator==(const MicrophonePermission&) const = default;
  };
  std::variant<Failure, MicrophonePermission> value;
  bool operator==(const SubtitleSheetError&) const = default;
};

class EntertainmentModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool isStarting READ isStarting NOTIFY changed)
  Q_PROPERTY(bool canSwap READ canSwap NOTIFY changed)
  Q_PROPERTY(QString errorMessage READ errorMessageText NOTIFY changed)
  Q_PROPERTY(bool isTopicSheetPresented READ isTopicSheetPresented WRITE setTopicSheetPresented
                 NOTIFY changed)

 public:
  // `topics` may be null: topics are then off.
  EntertainmentModel(LiveSessionModel& session, HomeModel& home, TopicModel* topics,
                     const Localizer* localizer = nullptr, QObject* parent = nullptr);

  void prepare(SubtitleSheetPurpose purpose);
  void cancelEdit();
  void chooseTopic(const std::optional<ContextPresetID>& topic);
  void setSource(const SourceLanguage& source);
  void setTarget(const LanguageCode& target);
  // Exchanges the draft's languages; not a swap of two values.
  void swap();  // NOLINT(bugprone-exception-escape)
  QCoro::Task<void> start();
  QCoro::Task<void> apply();
  QCoro::Task<void> sheetDismissed();
  void sessionStateChanged(const SessionState& state);
  QCoro::Task<void> end();
  static QString statusText(const SessionState& state, const Localizer* localizer);

  SubtitleSheetPurpose purpose() const { return purpose_; }
  const LanguagePair& draftPair() const { return draftPair_; }
  bool isStarting() const { return isStarting_; }
  const std::optional<SubtitleSheetError>& error() const { return error_; }
  const std::optional<ContextPresetID>& draftTopic() const { return draftTopic_; }
  bool isTopicSheetPresented() const { return isTopicSheetPresented_; }
  void setTopicSheetPresented(bool shown) { set(isTopicSheetPresented_, shown); }
  AudioSourceKind startedSource() const { return startedSource_; }

  std::optional<QString> draftTopicName() const;
  bool usesMicrophoneFallback() const;
  bool canSwap() const;
  SubtitleStyle style() const;
  void setStyle(const SubtitleStyle& style);
  std::optional<QString> errorMessage() const;
  std::optional<SubtitleSheetErrorAction> errorAction() const;
  QString errorMessageText() const { return errorMessage().value_or(QString()); }

 signals:
  void changed();

 private:
  template <typename T>
  void set(T& field, T value) {
    if (field == value) return;
    field = std::move(value);
    emit changed();
  }
  SettingsStore& settings() const { return *session_->deps().settings(); }
  LanguagePair storedPair() const { return settings().settings().entertainmentPair; }
  std::optional<ContextPresetID> storedTopic() const;
  void updateDraftPair(LanguagePair pair);

  QPointer<LiveSessionModel> session_;
  QPointer<HomeModel> home_;
  QPointer<TopicModel> topics_;
  const Localizer* localizer_;
  SubtitleSheetPurpose purpose_ = SubtitleSheetPurpose::start;
  LanguagePair draftPair_;
  bool isStarting_ = false;
  std::optional<SubtitleSheetError> error_;
  std::optional<ContextPresetID> draftTopic_;
  bool isTopicSheetPresented_ = false;
  AudioSourceKind startedSource_ = AudioSourceKind::systemAudio;
};

}  // namespace quor
