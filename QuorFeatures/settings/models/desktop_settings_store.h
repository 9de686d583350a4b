#pragma once

// The desktop preferences under "desktop.v1": first-run values from the app settings, the move of
// the legacy assistant model into them, and the context of the topic prepared for a session.

#include "../desktop_settings.h"
#include "../stored_document.h"
#include "settings_store.h"

#include "core/context/soniox_context.h"
#include "core/defaults/user_defaults.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

#include <optional>

namespace quor {

class DesktopSettingsStore : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Built by the application")
  Q_PROPERTY(double subtitleOpacity READ subtitleOpacity NOTIFY subtitleChanged)
  Q_PROPERTY(double subtitlePoints READ subtitlePoints NOTIFY subtitleChanged)
  Q_PROPERTY(bool assistantCollapsed READ assistantCollapsed WRITE setAssistantCollapsed NOTIFY
                 assistantCollapsedChanged)
  Q_PROPERTY(double transcriptSize READ transcriptSize NOTIFY transcriptChanged)
  Q_PROPERTY(double transcriptOriginalSize READ transcriptOriginalSize NOTIFY transcriptChanged)
  Q_PROPERTY(bool hasTopic READ hasTopic NOTIFY hasTopicChanged)
  // The workspace transcript's original text beside each translation.
  Q_PROPERTY(bool transcriptShowOriginal READ transcriptShowOriginal WRITE setTranscriptShowOriginal
                 NOTIFY transcriptChanged)

 public:
  static constexpr auto kDefaultsKey = "desktop.v1";

  // When the defaults hold no settings yet, they start from the legacy ones; those are written
  // at once, or with `writeMigrationLater` only by saveMigration() or the first change.
  DesktopSettingsStore(UserDefaults& defaults, QString key, const AppSettings& legacy,
                       QObject* parent = nullptr, bool writeMigrationLater = false);
  // Writes the settings migrated at construction unless something wrote since.
  void saveMigration();

  const DesktopSettings& settings() const { return settings_; }
  // Saves also when unchanged; observers hear only of real changes.
  void setSettings(const DesktopSettings& value);
  template <typename Change>
  void update(Change&& change) {
    DesktopSettings copy = settings_;
    change(copy);
    setSettings(copy);
  }

  // Moves a legacy assistant model into `older` when it has none, then forgets it here.
  void migrateSavedModel(SettingsStore& older);
  // The context of the prepared topic; none without a topic or when all its texts are blank.
  std::optional<SonioxContext> startContext() const;
  // Forgets the prepared topic; writes only when there was one.
  void forgetAccountData();

  QString unreadableCopyKey() const { return key_ + QStringLiteral(".unreadable"); }

  double subtitleOpacity() const { return settings_.subtitleOpacity; }
  double subtitlePoints() const { return points(settings_.subtitleSize); }
  bool assistantCollapsed() const { return settings_.assistantCollapsed; }
  void setAssistantCollapsed(bool collapsed) {
    update([&](DesktopSettings& d) { d.assistantCollapsed = collapsed; });
  }
  double transcriptSize() const { return settings_.transcript.size; }
  double transcriptOriginalSize() const { return settings_.transcript.originalSize(); }
  bool hasTopic() const { return settings_.topic.has_value(); }
  bool transcriptShowOriginal() const { return settings_.transcript.showOriginal; }
  void setTranscriptShowOriginal(bool show) {
    update([&](DesktopSettings& d) { d.transcript.showOriginal = show; });
  }

  // The first-run record taken from the app settings' subtitle style.
  static DesktopSettings migrateFromLegacy(const AppSettings& legacy);

 signals:
  // Any change of the record.
  void settingsChanged();
  void subtitleChanged();
  void assistantCollapsedChanged();
  void transcriptChanged();
  void hasTopicChanged();

 private:
  void save();

  UserDefaults& defaults_;
  QString key_;
  DesktopSettings settings_;
  StoredDocument document_;
  std::optional<QByteArray> unreadable_;
  bool migrationUnsaved_ = false;
};

}  // namespace quor
