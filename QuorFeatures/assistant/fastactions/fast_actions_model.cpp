/*
 * Edits the fast-action list by copying it from the settings store, changing the copy and handing
 * it to write(). The list has no second master here: the store's change signal leads back to the
 * constructor's handler, which compares with shownActions_ and tells the views. The library is
 * separate state, filled by an asynchronous load whose generation number decides whether its
 * answer still counts. The calls for views translate ids, maps and outcome names and then use the
 * typed methods.
 */
#include "QuorFeatures/assistant/fastactions/fast_actions_model.h"

#include "QuorFeatures/assistant/fastactions/fast_action_values.h"
#include "core/assistant/text_utils.h"
#include "core/log/log.h"

#include <QPointer>
#include <QUuid>

#include <algorithm>
#include <utility>

namespace quor {

namespace {

constexpr auto kLibraryFailed = "fast_action_library_failed";
constexpr auto kAddFailed = "fast_action_add_failed";

QString bounded(const QString& text, qsizetype maxUnits) {
  // Trimming comes before the cut, so leading white space does not use up the limit.
  return prefixByUTF16(trimmed(text), maxUnits);
}

bool holdsMost(const QList<FastAction>& actions) {
  return actions.size() >= FastActionRules::maxActions;
}

// Tells the backend that a library item was copied; only a failure is of interest.
QCoro::Task<void> reportAdd(APIClient api, std::int64_t libraryId) {
  // Both parameters are taken by value, so the coroutine frame owns them while it is suspended and
  // needs no caller's variable to stay alive.
  auto adding = addFastActionFromLibrary(api, libraryId);
  const auto result = co_await std::move(adding);
  if (!result) log::error(Log::assistant(), kAddFailed);
}

QString outcomeName(FastActionsModel::Outcome outcome) {
  switch (outcome) {
    case FastActionsModel::Outcome::done:
      return QStringLiteral("done");
    case FastActionsModel::Outcome::invalid:
      return QStringLiteral("invalid");
    case FastActionsModel::Outcome::full:
      return QStringLiteral("full");
  }
  // The switch has no default, which lets a compiler warn about an unhandled enumerator; only a
  // value outside the enum gets here.
  return QStringLiteral("invalid");
}

}  // namespace

FastActionsModel::FastActionsModel(DesktopSettingsStore& desktop, APIClient api, QObject* parent)
    : QObject(parent),
      desktop_(desktop),
      api_(std::move(api)),
      shownActions_(desktop.settings().fastActions) {
  connect(&desktop_, &DesktopSettingsStore::settingsChanged, this, [this] {
    // The signal also comes for other settings. Comparing with the last announced list keeps those
    // quiet, and storing the new list before the emit means a nested change is compared with the
    // current one.
    if (desktop_.settings().fastActions == shownActions_) return;
    shownActions_ = desktop_.settings().fastActions;
    emit actionsChanged();
  });
}

FastActionsModel::~FastActionsModel() = default;

QList<FastAction> FastActionsModel::enabled() const {
  QList<FastAction> on;
  for (const FastAction& a : actions()) {
    if (a.enabled) on.append(a);
  }
  return on;
}

FastActionsModel::Outcome FastActionsModel::setEnabled(const QString& id, bool enabled) {
  QList<FastAction> list = actions();
  const auto it =
      std::find_if(list.begin(), list.end(), [&](const FastAction& a) { return a.id == id; });
  if (it == list.end()) return Outcome::invalid;
  // A switch already in the wanted position counts as done without a write, even when the limit is
  // reached.
  if (it->enabled == enabled) return Outcome::done;
  if (enabled && !FastActionRules::canEnable(list, id, FastActionRules::maxEnabled))
    return Outcome::full;
  it->enabled = enabled;
  write(std::move(list));
  return Outcome::done;
}

void FastActionsModel::move(const std::set<qsizetype>& fromOffsets, qsizetype toOffset) {
  const QList<FastAction>& list = actions();
  // Equal to the size is allowed and means the end.
  if (toOffset < 0 || toOffset > list.size()) return;
  QList<FastAction> moved;
  QList<FastAction> rest;
  qsizetype insertAt = toOffset;
  for (qsizetype i = 0; i < list.size(); ++i) {
    if (fromOffsets.contains(i)) {
      moved.append(list[i]);
      // insertAt has to count positions in rest, so each moved row that stood before the target
      // lowers it by one. For A B C D with offsets 0 and 2 and target 3, rest is B D, insertAt
      // ends at 1 and the result is B A C D.
      if (i < toOffset) --insertAt;
    } else {
      rest.append(list[i]);
    }
  }
  QList<FastAction> result = rest.mid(0, insertAt);
  result.append(moved);
  result.append(rest.mid(insertAt));
  // Dropping rows where they already stand, or giving only offsets outside the list, ends here
  // without a write.
  if (result == list) return;
  write(std::move(result));
}

FastActionsModel::Outcome FastActionsModel::save(const FastAction& action) {
  const QString name = bounded(action.name, FastActionRules::nameMax);
  const QString prompt = bounded(action.prompt, FastActionRules::promptMax);
  if (name.isEmpty() || prompt.isEmpty()) return Outcome::invalid;
  // Only a truly empty id asks for a new one. An id of mere white space is trimmed to nothing and
  // refused below.
  QString id = action.id.isEmpty()
                   ? QStringLiteral("custom-") + QUuid::createUuid().toString(QUuid::WithoutBraces)
                   : trimmed(action.id);
  // The cut precedes the lookup, so the id is compared in the same form in which it is stored.
  id = prefixByUTF16(id, FastActionRules::idMax);
  if (id.isEmpty()) return Outcome::invalid;

  FastAction normalised{id,
                        bounded(action.icon, FastActionRules::iconMax),
                        name,
                        prompt,
                        action.enabled,
                        action.libraryId};
  QList<FastAction> list = actions();
  const auto it =
      std::find_if(list.begin(), list.end(), [&](const FastAction& a) { return a.id == id; });
  // A full list refuses only additions; replacing an action leaves the size as it was and stays
  // possible.
  if (it == list.end() && holdsMost(list)) return Outcome::full;
  // Stored switched on past the limit, it would come back switched off at the next start; keep
  // the editor's text and show the flag as it will stay.
  if (normalised.enabled && !FastActionRules::canEnable(list, id, FastActionRules::maxEnabled))
    normalised.enabled = false;
  if (it != list.end()) {
    *it = std::move(normalised);
  } else {
    list.append(std::move(normalised));
  }
  write(std::move(list));
  return Outcome::done;
}

void FastActionsModel::deleteAction(const QString& id) {
  QList<FastAction> list = actions();
  // removeIf() returns how many entries went, so an unknown id causes no write.
  if (list.removeIf([&](const FastAction& a) { return a.id == id; }) == 0) return;
  write(std::move(list));
}

void FastActionsModel::restoreDefaults() { write(DefaultFastActions::all()); }

QCoro::Task<void> FastActionsModel::loadLibrary() {
  setLibraryFailed(false);
  // The number is taken before the first suspension, so a later call raises the counter and makes
  // this load's answer outdated.
  const quint64 generation = ++libraryGeneration_;
  // The model may be destroyed while the load is suspended; the guarded pointer then turns null.
  const QPointer<FastActionsModel> self(this);
  auto loading = fastActionLibrary(api_);
  auto result = co_await std::move(loading);
  // A load started after this one decides what is shown, whichever answers last.
  if (!self || generation != libraryGeneration_) co_return;
  if (result) {
    setLibrary(std::move(*result));
    co_return;
  }
  // Only the failure of the newest load gets this far. library_ is left untouched, so an earlier
  // answer stays on show beside the failure flag.
  log::error(Log::assistant(), kLibraryFailed);
  setLibraryFailed(true);
}

bool FastActionsModel::isAdded(const FastActionLibraryItem& item) const {
  const QList<FastAction>& list = actions();
  return std::any_of(list.begin(), list.end(),
                     [&](const FastAction& a) { return a.libraryId == item.id; });
}

void FastActionsModel::addFromLibrary(const FastActionLibraryItem& item) {
  if (isAdded(item) || holdsMost(actions())) return;
  const QString name = bounded(item.name, FastActionRules::nameMax);
  const QString prompt = bounded(item.prompt, FastActionRules::promptMax);
  if (name.isEmpty() || prompt.isEmpty()) return;
  const QString icon = bounded(item.icon, FastActionRules::iconMax);
  QList<FastAction> list = FastActionRules::addLibraryItem(actions(), item.id, icon, name, prompt);
  // An unchanged list means that nothing was added, so neither a write nor a report follows.
  if (list == actions()) return;
  write(std::move(list));

  // Finished reports are dropped at each add, so the vector does not grow with every item added
  // over the model's life.
  std::erase_if(reports_, [](const TaskHandle& t) { return t.isFinished(); });
  // The lambda captures copies of the client and the id instead of the model or the item, whose
  // lifetimes the report must not depend on.
  TaskHandle report = TaskHandle::start(
      [api = api_, id = item.id](CancellationToken) { return reportAdd(api, id); });
  // A report that finished during the start needs no handle kept for it.
  if (!report.isFinished()) reports_.push_back(std::move(report));
}

QVariantList FastActionsModel::actionValues() const {
  QVariantList out;
  for (const FastAction& a : actions()) out.append(FastActionValues::toVariant(a));
  return out;
}

QVariantList FastActionsModel::libraryValues() const {
  QVariantList out;
  if (!library_) return out;
  for (const FastActionLibraryItem& item : *library_) out.append(FastActionValues::toVariant(item));
  return out;
}

QString FastActionsModel::switchAction(const QString& id, bool enabled) {
  return outcomeName(setEnabled(id, enabled));
}

void FastActionsModel::moveRows(const QList<int>& fromOffsets, int toOffset) {
  std::set<qsizetype> offsets;
  // The set sorts the offsets and drops repeats, so 2, 0, 2 becomes 0, 2 and no row is moved
  // twice.
  for (const int offset : fromOffsets) offsets.insert(offset);
  move(offsets, toOffset);
}

QString FastActionsModel::saveAction(const QVariantMap& action) {
  const std::optional<FastAction> value = FastActionValues::actionFrom(action);
  return outcomeName(value ? save(*value) : Outcome::invalid);
}

bool FastActionsModel::isAddedId(qint64 libraryId) const {
  // isAdded() reads nothing but the id, so an otherwise default item is enough.
  FastActionLibraryItem item;
  item.id = libraryId;
  return isAdded(item);
}

void FastActionsModel::addFromLibraryId(qint64 libraryId) {
  if (!library_) return;
  const auto it = std::find_if(library_->begin(), library_->end(),
                               [&](const FastActionLibraryItem& i) { return i.id == libraryId; });
  if (it == library_->end()) return;
  const FastActionLibraryItem item = *it;  // the add may not keep a reference into the list
  addFromLibrary(item);
}

void FastActionsModel::write(QList<FastAction> actions) {
  // No signal is emitted here; observers hear of the change through the handler connected in the
  // constructor.
  desktop_.update([&](DesktopSettings& d) { d.fastActions = std::move(actions); });
}

void FastActionsModel::setLibrary(std::optional<QList<FastActionLibraryItem>> library) {
  // An equal answer from a repeated load is dropped, so views do not rebuild the same list.
  if (library == library_) return;
  library_ = std::move(library);
  emit libraryChanged();
}

void FastActionsModel::setLibraryFailed(bool failed) {
  if (failed == libraryFailed_) return;
  libraryFailed_ = failed;
  emit libraryFailedChanged();
}

}  // namespace quor
