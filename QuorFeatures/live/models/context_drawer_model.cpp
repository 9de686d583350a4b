/*
 * Holds an editable draft of the context form and commits it either to the desktop settings and a
 * running session, through apply(), or to the custom presets, through saveTemplate(). Changes to
 * the draft pass through setForm, setSelected and setSaveError, which compare with the old value
 * before they notify. The stores are guarded pointers that may be null, so they are tested before
 * use. Replacing the desktop or topic store calls load(), which discards unsaved edits.
 */
#include "context_drawer_model.h"

#include "core/text/text.h"

#include <QTimer>

#include <utility>

namespace quor {

QString ContextDrawerModel::key(SaveError error) {
  switch (error) {
    case SaveError::nameRequired:
      return QStringLiteral("desktop.context.nameRequired");
    case SaveError::duplicateName:
      return QStringLiteral("desktop.context.duplicateName");
    case SaveError::limit:
      return QStringLiteral("desktop.context.limit");
    case SaveError::failed:
      return QStringLiteral("desktop.context.saveFailed");
  }
  // Reached only by a value outside the enum, since each enumerator returns above.
  return {};
}

ContextDrawerModel::ContextDrawerModel(QObject* parent) : QObject(parent) {}

void ContextDrawerModel::setDesktop(DesktopSettingsStore* desktop) {
  if (desktop_ == desktop) return;
  desktop_ = desktop;
  emit storesChanged();
  load();
}

void ContextDrawerModel::setSettings(SettingsStore* settings) {
  if (settings_ == settings) return;
  // Without this the previous store would go on triggering autoOptimizeChanged after it was
  // replaced.
  disconnect(settingsConnection_);
  settings_ = settings;
  if (settings_) {
    settingsConnection_ = connect(settings_, &SettingsStore::autoOptimizeContextChanged, this,
                                  &ContextDrawerModel::autoOptimizeChanged);
  }
  emit storesChanged();
  emit autoOptimizeChanged();
}

void ContextDrawerModel::setTopics(TopicModel* topics) {
  if (topics_ == topics) return;
  disconnect(presetsConnection_);
  topics_ = topics;
  if (topics_) {
    presetsConnection_ = connect(&topics_->customPresets(), &CustomPresetStore::countChanged, this,
                                 &ContextDrawerModel::canSaveTemplateChanged);
  }
  emit storesChanged();
  // The new store may have a different number of presets, and its countChanged reports only later
  // changes.
  emit canSaveTemplateChanged();
  load();
}

void ContextDrawerModel::setSession(LiveSessionModel* session) {
  if (session_ == session) return;
  session_ = session;
  emit storesChanged();
}

// All five field setters copy the form, change one field and come here, so clamping and
// notification happen in one place. The selected preset is left alone: a chip stays selected while
// its fields are edited.
void ContextDrawerModel::setForm(ContextForm form) {
  const ContextForm cut = form.clamped();
  const bool wasCut = cut != form;
  // Has to be compared before form_ is overwritten. A save error is dropped once the name differs,
  // while edits to the other fields keep it.
  const bool nameChanged = cut.name != form_.name;
  if (cut == form_ && !wasCut) return;
  form_ = cut;
  if (nameChanged) setSaveError(std::nullopt);
  emit formChanged();
  // noneSelected depends on the form as well as on the chip. With no chip selected, typing the
  // first character turns it from true to false and must emit selectionChanged, though selected_
  // did not change.
  if (const bool none = noneSelected(); none != shownNoneSelected_) {
    shownNoneSelected_ = none;
    emit selectionChanged();
  }
}

void ContextDrawerModel::setName(const QString& v) {
  ContextForm f = form_;
  f.name = v;
  setForm(std::move(f));
}
void ContextDrawerModel::setDomain(const QString& v) {
  ContextForm f = form_;
  f.domain = v;
  setForm(std::move(f));
}
void ContextDrawerModel::setTopic(const QString& v) {
  ContextForm f = form_;
  f.topic = v;
  setForm(std::move(f));
}
void ContextDrawerModel::setTerms(const QString& v) {
  ContextForm f = form_;
  f.terms = v;
  setForm(std::move(f));
}
void ContextDrawerModel::setSpeakers(const QString& v) {
  ContextForm f = form_;
  f.speakers = v;
  setForm(std::move(f));
}

bool ContextDrawerModel::canSaveTemplate() const {
  return topics_ && topics_->customPresets().canCreate();
}

bool ContextDrawerModel::autoOptimize() const {
  return settings_ && settings_->settings().autoOptimizeContext();
}

void ContextDrawerModel::setAutoOptimize(bool on) {
  if (!settings_) return;
  // Emits nothing here; the notification comes back through the connection made in setSettings.
  settings_->setAutoOptimizeContext(on);
}

void ContextDrawerModel::load() {
  ContextForm form;
  std::optional<ContextPresetID> id;
  if (desktop_) {
    if (const auto& stored = desktop_->settings().topic) {
      form =
          ContextForm{stored->name, stored->domain, stored->topic, stored->terms, stored->speakers};
      if (stored->presetID) id = ContextPresetID::fromRawValue(*stored->presetID);
    }
  }
  setSaveError(std::nullopt);
  setSelected(std::move(id));
  setForm(std::move(form));
}

void ContextDrawerModel::selectNone() {
  setSelected(std::nullopt);
  setForm({});
  setSaveError(std::nullopt);
}

// An id that does not parse changes nothing, not even the save error. An id that parses but
// matches no preset keeps the draft and only clears the error.
void ContextDrawerModel::toggle(const QString& presetId) {
  const auto id = ContextPresetID::fromRawValue(presetId);
  if (!id) return;
  if (selected_ == id) {
    setSelected(std::nullopt);
    setForm({});
  } else if (auto p = preset(*id)) {
    setSelected(id);
    setForm(ContextForm{p->name, p->domain, p->topic, p->terms, p->speakers});
  }
  setSaveError(std::nullopt);
}

void ContextDrawerModel::startNewTemplate() {
  selectNone();
  // After the cleared form is shown.
  QTimer::singleShot(0, this, &ContextDrawerModel::focusNameRequested);
}

void ContextDrawerModel::saveTemplate() {
  // Cleared first, so that a repeated failure of the same kind notifies again instead of being
  // swallowed by the comparison in setSaveError.
  setSaveError(std::nullopt);
  if (text::trimmed(form_.name).isEmpty()) {
    setSaveError(SaveError::nameRequired);
    return;
  }
  if (!topics_) return;
  const CustomPresetSaveResult result = topics_->customPresets().save(
      std::nullopt, form_.name, form_.domain, form_.topic, form_.terms, form_.speakers);
  if (const auto* saved = std::get_if<CustomPresetSaveResult::Saved>(&result.value)) {
    // The draft is refilled from the preset the store returned, so the form shows what was saved,
    // and the new preset becomes the selected chip.
    const ContextPreset p = saved->preset.contextPreset();
    setSelected(p.id);
    setForm(ContextForm{p.name, p.domain, p.topic, p.terms, p.speakers});
  } else if (std::holds_alternative<CustomPresetSaveResult::LimitReached>(result.value)) {
    setSaveError(SaveError::limit);
  } else if (std::holds_alternative<CustomPresetSaveResult::DuplicateName>(result.value)) {
    setSaveError(SaveError::duplicateName);
  } else {
    setSaveError(SaveError::failed);
  }
}

void ContextDrawerModel::apply() {
  // An empty result means the form yields no context. The stored topic is then removed and the
  // session cleared even if it is not running, whereas a real context goes only to a running one.
  const std::optional<SonioxContext> context = form_.manualContext();
  if (!context) {
    if (desktop_) desktop_->update([](DesktopSettings& s) { s.topic.reset(); });
    if (session_) session_->clearTopicContext();
    return;
  }
  if (desktop_) {
    // Stores the chip's id next to the fields as edited, so load() can restore both, even where
    // the text no longer matches the preset.
    DesktopTopic topic{selected_ ? std::optional<QString>(selected_->rawValue()) : std::nullopt,
                       form_.name,
                       form_.domain,
                       form_.topic,
                       form_.terms,
                       form_.speakers};
    desktop_->update([&topic](DesktopSettings& s) { s.topic = topic; });
  }
  if (session_ && session_->isRunning()) session_->setTopicContext(context, true);
}

void ContextDrawerModel::setSelected(std::optional<ContextPresetID> id) {
  if (selected_ == id) return;
  selected_ = std::move(id);
  // Evaluated against the form as it is now. When a filled preset is deselected this is still
  // false, and the setForm call that follows emits selectionChanged again once the form is empty.
  shownNoneSelected_ = noneSelected();
  emit selectionChanged();
}

void ContextDrawerModel::setSaveError(std::optional<SaveError> error) {
  if (saveError_ == error) return;
  saveError_ = error;
  emit saveErrorChanged();
}

// Returns a copy, and looks through the built-in topics before the custom ones.
std::optional<ContextPreset> ContextDrawerModel::preset(const ContextPresetID& id) const {
  if (!topics_) return std::nullopt;
  for (const auto& p : topics_->builtinTopics()) {
    if (p.id == id) return p;
  }
  for (const auto& p : topics_->customTopics()) {
    if (p.id == id) return p;
  }
  return std::nullopt;
}

}  // namespace quor
