/*
 * Joins the catalogue, the user's own topics, the settings and the live session. Selections live
 * in the settings as ids and are resolved to presets on demand; a new selection reaches the
 * session only while one is active in the matching translation mode. The views read the shown
 * lists, which the publish functions replace and announce only when a fresh list differs. A change
 * of account clears the user's topics, both selections and the catalogue.
 */
#include "topic_model.h"

#include "core/context/context_merge.h"

#include <QSet>
#include <QVariantMap>

namespace quor {

namespace {

bool isActive(const SessionState& s) {
  return s.is<SessionState::Preparing>() || s.is<SessionState::Connecting>() ||
         s.is<SessionState::Live>() || s.is<SessionState::Rotating>() ||
         s.is<SessionState::Paused>() || s.is<SessionState::Reconnecting>();
}

QVariantList items(const QList<ContextPreset>& presets) {
  QVariantList out;
  for (const ContextPreset& p : presets) {
    out.append(
        QVariantMap{{QStringLiteral("id"), p.id.rawValue()}, {QStringLiteral("name"), p.name}});
  }
  return out;
}

}  // namespace

TranslationMode translationMode(ContextMode mode) {
  return mode == ContextMode::entertainment ? TranslationMode::subtitles
                                            : TranslationMode::conversation;
}

TopicModel::TopicModel(ContextPresetCatalogStore& catalog, CustomPresetStore& customPresets,
                       SettingsStore& settings, TopicSession& session, AccountStates* accounts,
                       std::function<QString()> language, QObject* parent)
    : QObject(parent),
      catalog_(&catalog),
      customPresets_(&customPresets),
      settings_(&settings),
      session_(&session),
      language_(std::move(language)) {
  // The callback is stored in the catalogue and, unlike the connections below, is not cut when
  // this model is destroyed, so it goes through a guarded pointer.
  QPointer<TopicModel> self(this);
  catalog.onCatalogReplaced = [self](const PresetCatalog&) {
    if (self) self->catalogReplaced();
  };
  connect(&catalog, &ContextPresetCatalogStore::catalogChanged, this, &TopicModel::publishBuiltin);
  connect(&customPresets, &CustomPresetStore::presetsChanged, this, &TopicModel::publishCustom);
  // The count can change without changing the answer of canCreate(); comparing with the last
  // answer keeps such changes from the views.
  connect(&customPresets, &CustomPresetStore::countChanged, this, [this, &customPresets] {
    if (shownCanAdd_ == customPresets.canCreate()) return;
    shownCanAdd_ = customPresets.canCreate();
    emit canAddCustomTopicChanged();
  });
  connect(&catalog, &ContextPresetCatalogStore::hasCatalogChanged, this,
          &TopicModel::hasCatalogChanged);
  // Starting values, taken without a signal: later changes are compared with them.
  shownCanAdd_ = customPresets.canCreate();
  shownBuiltin_ = builtinTopics();
  shownCustom_ = customTopics();
  watchAccount(accounts);
}

TopicModel::~TopicModel() = default;

QList<ContextPreset> TopicModel::builtinTopics() const {
  QList<ContextPreset> out;
  if (!catalog_->catalog()) return out;
  // The first preset with an id wins and catalogue order is kept: presets with the ids a, b, a
  // give two topics, a and b.
  QSet<QString> seen;
  const QString language = language_();
  for (const BuiltinPreset& p : catalog_->catalog()->presets) {
    if (seen.contains(p.id)) continue;
    seen.insert(p.id);
    out.append(p.contextPreset(language));
  }
  return out;
}

// Unlike the list over all modes, this one keeps what presetsFor() returns as it is, without
// dropping repeated ids.
QList<ContextPreset> TopicModel::builtinTopics(ContextMode mode) const {
  QList<ContextPreset> out;
  if (!catalog_->catalog()) return out;
  const QString language = language_();
  for (const BuiltinPreset& p : catalog_->catalog()->presetsFor(mode))
    out.append(p.contextPreset(language));
  return out;
}

QList<ContextPreset> TopicModel::customTopics() const {
  QList<ContextPreset> out;
  for (const CustomPreset& p : customPresets_->presets()) out.append(p.contextPreset());
  return out;
}

// Looks the id up only in the store of its kind, so a custom id is not searched for in the
// catalogue. The result is none without an id, for a topic that no longer exists, and for a
// built-in id while there is no catalogue.
std::optional<ContextPreset> TopicModel::preset(const std::optional<ContextPresetID>& id) const {
  if (!id) return std::nullopt;
  if (!id->isBuiltin()) {
    if (auto custom = customPreset(id->id())) return custom->contextPreset();
    return std::nullopt;
  }
  if (!catalog_->catalog()) return std::nullopt;
  if (auto builtin = catalog_->catalog()->preset(id->id()))
    return builtin->contextPreset(language_());
  return std::nullopt;
}

std::optional<CustomPreset> TopicModel::customPreset(const QString& id) const {
  for (const CustomPreset& p : customPresets_->presets()) {
    if (p.id == id) return p;
  }
  return std::nullopt;
}

std::optional<QString> TopicModel::topicName(const std::optional<ContextPresetID>& id) const {
  if (auto p = preset(id)) return p->name;
  return std::nullopt;
}

std::optional<ContextPresetID> TopicModel::selectedID(ContextMode mode) const {
  return settings_->settings().topic(mode);
}

// A missing selection and an id that no longer resolves take the same path: both enter the build
// as an empty optional.
std::optional<SonioxContext> TopicModel::context(const std::optional<ContextPresetID>& id) const {
  return ContextMerge::merge(ManualContext::build(preset(id)), std::nullopt);
}

std::optional<SonioxContext> TopicModel::selectedContext(ContextMode mode) const {
  return context(selectedID(mode));
}

bool TopicModel::sessionMatches(ContextMode mode) const {
  // The state is checked first because request() may also answer for a session that has already
  // ended.
  if (!isActive(session_->state())) return false;
  const std::optional<SessionRequest> request = session_->request();
  return request && request->mode() == translationMode(mode);
}

// Selecting the current topic again returns at once, without a save or a hand-over, whatever
// applyNow says. Otherwise the setting is written even when no session matches, so the choice
// holds for later sessions.
void TopicModel::select(const std::optional<ContextPresetID>& id, ContextMode mode, bool applyNow) {
  if (selectedID(mode) == id) return;
  settings_->update([&](AppSettings& s) { s.setTopic(mode, id); });
  if (sessionMatches(mode)) session_->setTopicContext(context(id), applyNow);
}

CustomPresetSaveResult TopicModel::saveCustomTopic(const std::optional<QString>& id,
                                                   const QString& name, const QString& domain,
                                                   const QString& topic, const QString& terms,
                                                   const QString& speakers) {
  const CustomPresetSaveResult result =
      customPresets_->save(id, name, domain, topic, terms, speakers);
  // Only an edit of an existing topic can affect a running session, since a newly created one is
  // not selected yet.
  if (result.isSaved() && id) {
    const ContextPresetID edited = ContextPresetID::custom(*id);
    for (ContextMode mode : kContextModes) {
      if (selectedID(mode) == edited && sessionMatches(mode)) {
        // Handed over directly, because the selected id is unchanged and select() would return
        // early. The context is built after the save and so carries the edited text.
        session_->setTopicContext(context(edited), true);
      }
    }
  }
  return result;
}

void TopicModel::deleteCustomTopic(const QString& id) {
  customPresets_->remove(id);
  const ContextPresetID deleted = ContextPresetID::custom(id);
  for (ContextMode mode : kContextModes) {
    // This still finds the selection after the removal because it compares ids from the settings,
    // not the store. An active matching session gets the context without a topic at once.
    if (selectedID(mode) == deleted) select(std::nullopt, mode, true);
  }
}

void TopicModel::refreshCatalog() {
  if (!catalog_->isRefreshing()) catalog_->refresh();
}

QString TopicModel::preferredLanguage(const QString& appLanguage,
                                      const QStringList& preferredLanguages) {
  return PresetCatalog::uiTag(appLanguage, preferredLanguages);
}

// Clears selections of built-in topics that the catalogue does not contain; having no catalogue
// counts as not containing them, and custom selections stay. The settings are written directly
// instead of through select(), so the session is not told.
void TopicModel::catalogReplaced() {
  for (ContextMode mode : kContextModes) {
    const std::optional<ContextPresetID> id = selectedID(mode);
    if (!id || !id->isBuiltin()) continue;
    const auto& catalog = catalog_->catalog();
    if (catalog && catalog->preset(id->id())) continue;
    settings_->update([&](AppSettings& s) { s.setTopic(mode, std::nullopt); });
  }
}

void TopicModel::watchAccount(AccountStates* accounts) {
  if (!accounts) return;
  QPointer<TopicModel> self(this);
  // The stream is opened in the capture, before the task starts, so it covers the states from this
  // point on. The model may be gone when a wait ends, hence the check of self after each value.
  accountTask_ = TaskHandle::start([self, stream = accounts->authStates()](
                                       CancellationToken token) mutable -> QCoro::Task<void> {
    while (auto value = co_await stream.next(token)) {
      if (!self) co_return;
      self->accountChanged(*value);
    }
  });
}

// Compares only the uid, so other changes to the same user clear nothing. For the values none, A,
// A, B the first is just recorded, A clears, the second A does nothing and B clears again; signing
// out counts as a change too.
void TopicModel::accountChanged(const std::optional<AuthUser>& user) {
  const std::optional<QString> uid = user ? std::optional<QString>(user->uid) : std::nullopt;
  // lastAccountUID_ starts as none, so without this flag the first report of a user who is already
  // signed in would look like a change and erase their topics at every start.
  if (!sawAccountState_) {
    sawAccountState_ = true;
    lastAccountUID_ = uid;
    return;
  }
  if (uid == lastAccountUID_) return;
  lastAccountUID_ = uid;
  customPresets_->removeAll();
  settings_->update([](AppSettings& s) { s.setMeetingTopic(std::nullopt); });
  settings_->update([](AppSettings& s) { s.setEntertainmentTopic(std::nullopt); });
  catalog_->clear();
}

QVariantList TopicModel::builtinTopicItems() const { return items(shownBuiltin_); }

QVariantList TopicModel::customTopicItems() const { return items(shownCustom_); }

void TopicModel::publishBuiltin() {
  QList<ContextPreset> now = builtinTopics();
  if (now == shownBuiltin_) return;
  // Replaced before the signal, because views answer it by reading this copy through
  // builtinTopicItems().
  shownBuiltin_ = std::move(now);
  emit builtinTopicsChanged();
}

void TopicModel::publishCustom() {
  QList<ContextPreset> now = customTopics();
  if (now == shownCustom_) return;
  shownCustom_ = std::move(now);
  emit customTopicsChanged();
}

}  // namespace quor
