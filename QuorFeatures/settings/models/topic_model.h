#pragma once

// The conversation topics offered per context mode: built-in presets of the catalogue and the
// user's own, the selection kept in the settings, and its hand-over to the running session.

#include "context_preset_catalog_store.h"
#include "custom_preset_store.h"
#include "settings_store.h"
#include "topic_seams.h"

#include "core/async/task.h"
#include "core/context/context_preset.h"

#include <QtQml/qqmlregistration.h>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <optional>

namespace quor {

// The translation mode whose sessions a context mode's topic applies to.
TranslationMode translationMode(ContextMode mode);

class TopicModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Built by the application")
  // Lists of {id, name} for the views.
  Q_PROPERTY(QVariantList builtinTopics READ builtinTopicItems NOTIFY builtinTopicsChanged)
  Q_PROPERTY(QVariantList customTopics READ customTopicItems NOTIFY customTopicsChanged)
  Q_PROPERTY(bool canAddCustomTopic READ canAddCustomTopic NOTIFY canAddCustomTopicChanged)
  Q_PROPERTY(bool hasCatalog READ hasCatalog NOTIFY hasCatalogChanged)

 public:
  // `accounts` may be null when sign-in is not configured; the model then never resets.
  TopicModel(ContextPresetCatalogStore& catalog, CustomPresetStore& customPresets,
             SettingsStore& settings, TopicSession& session, AccountStates* accounts,
             std::function<QString()> language, QObject* parent = nullptr);
  ~TopicModel() override;

  ContextPresetCatalogStore& catalog() const { return *catalog_; }
  CustomPresetStore& customPresets() const { return *customPresets_; }
  SettingsStore& settings() const { return *settings_; }

  QList<ContextPreset> builtinTopics() const;
  QList<ContextPreset> builtinTopics(ContextMode mode) const;
  QList<ContextPreset> customTopics() const;
  bool canAddCustomTopic() const { return customPresets_->canCreate(); }
  bool hasCatalog() const { return catalog_->hasCatalog(); }

  std::optional<ContextPreset> preset(const std::optional<ContextPresetID>& id) const;
  std::optional<CustomPreset> customPreset(const QString& id) const;
  std::optional<QString> topicName(const std::optional<ContextPresetID>& id) const;
  std::optional<ContextPresetID> selectedID(ContextMode mode) const;
  std::optional<SonioxContext> context(const std::optional<ContextPresetID>& id) const;
  std::optional<SonioxContext> selectedContext(ContextMode mode) const;

  void select(const std::optional<ContextPresetID>& id, ContextMode mode, bool applyNow);
  CustomPresetSaveResult saveCustomTopic(const std::optional<QString>& id, const QString& name,
                                         const QString& domain, const QString& topic,
                                         const QString& terms, const QString& speakers);
  void deleteCustomTopic(const QString& id);
  Q_INVOKABLE void refreshCatalog();
  // The interface language changed: the built-in topics are named in the new one.
  void interfaceLanguageChanged() { publishBuiltin(); }

  // The tag preset names are shown in: the user's preferred tag of the interface language
  // (en-GB for a British English user), else the interface language itself.
  static QString preferredLanguage(const QString& appLanguage,
                                   const QStringList& preferredLanguages);

  QVariantList builtinTopicItems() const;
  QVariantList customTopicItems() const;

  // For owners and tests: resumes when the account watch has ended.
  QCoro::Task<void> accountWatchFinished() const { return accountTask_.completion(); }

 signals:
  void builtinTopicsChanged();
  void customTopicsChanged();
  void canAddCustomTopicChanged();
  void hasCatalogChanged();

 private:
  void catalogReplaced();
  void watchAccount(AccountStates* accounts);
  void accountChanged(const std::optional<AuthUser>& user);
  bool sessionMatches(ContextMode mode) const;
  void publishBuiltin();
  void publishCustom();

  QPointer<ContextPresetCatalogStore> catalog_;
  QPointer<CustomPresetStore> customPresets_;
  QPointer<SettingsStore> settings_;
  TopicSession* session_;
  std::function<QString()> language_;
  TaskHandle accountTask_;
  bool sawAccountState_ = false;
  std::optional<QString> lastAccountUID_;
  QList<ContextPreset> shownBuiltin_;
  QList<ContextPreset> shownCustom_;
  bool shownCanAdd_ = true;
};

}  // namespace quor
