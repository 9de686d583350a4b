#pragma once

// The application's persisted settings: one value saved as one JSON document.

#include "meeting_display.h"
#include "stored_document.h"

#include "QuorDesign/subtitle/subtitle_types.h"
#include "core/context/context_preset.h"
#include "core/json/json.h"
#include "core/session/audio_source.h"
#include "core/session/languages.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace quor {

using SubtitleStyle = design::SubtitleStyle;

struct MeetingPair {
  LanguageCode from{};
  LanguageCode to{};

  Json toJson() const;
  // Both members required.
  static Decoded<MeetingPair> fromJson(const Json& value);

  bool operator==(const MeetingPair&) const = default;
};

struct AppSettings {
  LanguagePair pair{};
  MeetingPair meetingPair{};
  LanguagePair entertainmentPair{};
  QList<LanguageCode> recentLanguages{};  // newest first
  AudioSourceKind audioSource = AudioSourceKind::microphone;
  SubtitleStyle subtitle{};
  MeetingDisplay meetingDisplay{};
  std::optional<bool> autoOptimizeContextStored{};
  std::optional<bool> aiProcessingConsentStored{};
  std::optional<bool> aiChatConsentStored{};
  std::optional<bool> aiImageConsentStored{};
  std::optional<bool> aiTranscriptConsentStored{};
  std::optional<QString> meetingTopicStored{};
  std::optional<QString> entertainmentTopicStored{};
  std::optional<QString> assistantModelStored{};
  std::optional<QStringList> assistantModelsStored{};

  // Defaults for a first launch: the first preferred language the speech service knows decides
  // the pairs; system audio is the desktop's source.
  static AppSettings defaults(const QString& platform, const QStringList& preferredLanguages);

  bool autoOptimizeContext() const { return autoOptimizeContextStored.value_or(false); }
  void setAutoOptimizeContext(bool v) { autoOptimizeContextStored = v; }
  bool aiProcessingConsent() const { return aiProcessingConsentStored.value_or(false); }
  void setAiProcessingConsent(bool v) { aiProcessingConsentStored = v; }
  bool aiChatConsent() const { return aiChatConsentStored.value_or(false); }
  void setAiChatConsent(bool v) { aiChatConsentStored = v; }
  bool aiImageConsent() const { return aiImageConsentStored.value_or(false); }
  void setAiImageConsent(bool v) { aiImageConsentStored = v; }
  bool aiTranscriptConsent() const { return aiTranscriptConsentStored.value_or(false); }
  void setAiTranscriptConsent(bool v) { aiTranscriptConsentStored = v; }

  // Stored texts that do not parse read as none.
  std::optional<ContextPresetID> meetingTopic() const;
  void setMeetingTopic(const std::optional<ContextPresetID>& id);
  std::optional<ContextPresetID> entertainmentTopic() const;
  void setEntertainmentTopic(const std::optional<ContextPresetID>& id);
  std::optional<ContextPresetID> topic(ContextMode mode) const;
  void setTopic(ContextMode mode, const std::optional<ContextPresetID>& id);

  const std::optional<QString>& assistantModel() const { return assistantModelStored; }
  void setAssistantModel(std::optional<QString> model) { assistantModelStored = std::move(model); }
  QStringList assistantModels() const { return assistantModelsStored.value_or(QStringList{}); }
  void setAssistantModels(QStringList models) { assistantModelsStored = std::move(models); }

  // Absent optional members are left out.
  Json toJson() const;
  // Member by member over `defaults`: a missing member keeps its default; an unreadable one
  // keeps its default and its stored form in `document`.
  static AppSettings read(const Json& object, const AppSettings& defaults,
                          StoredDocument& document);

  bool operator==(const AppSettings&) const = default;
};

}  // namespace quor
