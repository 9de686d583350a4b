#pragma once

// The context drawer's draft: the five-field form, the preset chip it came from and the error
// of the last save. Only Apply writes the stored topic (and hands it to a running session);
// Save as template writes a template and nothing else; the automatic-context switch writes the
// setting at once. Each opening starts again from the stored topic.

#include "../context_form.h"
#include "live_session_model.h"

#include "QuorFeatures/settings/models/desktop_settings_store.h"
#include "QuorFeatures/settings/models/settings_store.h"
#include "QuorFeatures/settings/models/topic_model.h"
#include "core/context/context_preset.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

namespace quor {

class ContextDrawerModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(quor::DesktopSettingsStore* desktop READ desktop WRITE setDesktop NOTIFY storesChanged)
  Q_PROPERTY(quor::SettingsStore* settings READ settings WRITE setSettings NOTIFY storesChanged)
  Q_PROPERTY(quor::TopicModel* topics READ topics WRITE setTopics NOTIFY storesChanged)
  Q_PROPERTY(quor::LiveSessionModel* session READ session WRITE setSession NOTIFY storesChanged)
  Q_PROPERTY(QString name READ name WRITE setName NOTIFY formChanged)
  Q_PROPERTY(QString domain READ domain WRITE setDomain NOTIFY formChanged)
  Q_PROPERTY(QString topic READ topic WRITE setTopic NOTIFY formChanged)
  Q_PROPERTY(QString terms READ terms WRITE setTerms NOTIFY formChanged)
  Q_PROPERTY(QString speakers READ speakers WRITE setSpeakers NOTIFY formChanged)
  // The raw id of the selected preset chip; empty for none.
  Q_PROPERTY(QString selectedId READ selectedId NOTIFY selectionChanged)
  Q_PROPERTY(bool noneSelected READ noneSelected NOTIFY selectionChanged)
  // The text key of the save error; empty while there is none.
  Q_PROPERTY(QString saveError READ saveErrorKey NOTIFY saveErrorChanged)
  Q_PROPERTY(bool canSaveTemplate READ canSaveTemplate NOTIFY canSaveTemplateChanged)
  Q_PROPERTY(bool autoOptimize READ autoOptimize WRITE setAutoOptimize NOTIFY autoOptimizeChanged)

 public:
  enum class SaveError { nameRequired, duplicateName, limit, failed };
  static QString key(SaveError error);

  explicit ContextDrawerModel(QObject* parent = nullptr);

  DesktopSettingsStore* desktop() const { return desktop_; }
  void setDesktop(DesktopSettingsStore* desktop);
  SettingsStore* settings() const { return settings_; }
  void setSettings(SettingsStore* settings);
  TopicModel* topics() const { return topics_; }
  void setTopics(TopicModel* topics);
  LiveSessionModel* session() const { return session_; }
  void setSession(LiveSessionModel* session);

  const ContextForm& form() const { return form_; }
  // Cuts every field to its limit; a cut notifies also when the stored value is unchanged, so
  // an input showing the longer text is put back.
  void setForm(ContextForm form);
  QString name() const { return form_.name; }
  QString domain() const { return form_.domain; }
  QString topic() const { return form_.topic; }
  QString terms() const { return form_.terms; }
  QString speakers() const { return form_.speakers; }
  void setName(const QString& v);
  void setDomain(const QString& v);
  void setTopic(const QString& v);
  void setTerms(const QString& v);
  void setSpeakers(const QString& v);

  const std::optional<ContextPresetID>& selected() const { return selected_; }
  QString selectedId() const { return selected_ ? selected_->rawValue() : QString(); }
  bool noneSelected() const { return !selected_ && form_.isEmpty(); }
  std::optional<SaveError> saveError() const { return saveError_; }
  QString saveErrorKey() const { return saveError_ ? key(*saveError_) : QString(); }
  bool canSaveTemplate() const;
  bool autoOptimize() const;
  void setAutoOptimize(bool on);

  // Starts the draft again from the stored topic.
  Q_INVOKABLE void load();
  Q_INVOKABLE void selectNone();
  // A preset chip: selects it and takes its fields, or clears both when it was selected.
  Q_INVOKABLE void toggle(const QString& presetId);
  Q_INVOKABLE void startNewTemplate();
  Q_INVOKABLE void saveTemplate();
  // Stores the topic and hands it to a running session; the view closes the drawer after.
  Q_INVOKABLE void apply();

 signals:
  void storesChanged();
  void formChanged();
  void selectionChanged();
  void saveErrorChanged();
  void canSaveTemplateChanged();
  void autoOptimizeChanged();
  // The view moves the keyboard focus to the name field.
  void focusNameRequested();

 private:
  void setSelected(std::optional<ContextPresetID> id);
  void setSaveError(std::optional<SaveError> error);
  std::optional<ContextPreset> preset(const ContextPresetID& id) const;

  QPointer<DesktopSettingsStore> desktop_;
  QPointer<SettingsStore> settings_;
  QPointer<TopicModel> topics_;
  QPointer<LiveSessionModel> session_;
  QMetaObject::Connection settingsConnection_;
  QMetaObject::Connection presetsConnection_;
  ContextForm form_{};
  std::optional<ContextPresetID> selected_{};
  std::optional<SaveError> saveError_{};
  bool shownNoneSelected_ = true;
};

}  // namespace quor
