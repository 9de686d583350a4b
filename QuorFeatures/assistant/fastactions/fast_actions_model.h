#pragma once

// The user's fast actions, kept in the desktop settings, and the backend's shared library of
// ready-made ones. Every action that is saved is trimmed and cut to the list's limits first; the
// list holds at most fifty, and each change is written to the settings store and saved at once.
//
//   FastActionsModel fast(desktopStore, api);
//   if (fast.save(edited) == FastActionsModel::Outcome::done) closeEditor();
//   co_await fast.loadLibrary();                  // library(), or libraryFailed()
//   if (!fast.isAdded(item)) fast.addFromLibrary(item);
//
// Views see the same through properties and invokables: `actions` and `library` as lists of
// plain objects ({id, icon, name, prompt, enabled, libraryId}; {id, icon, name, description,
// prompt, usageCount}), and calls that take ids and such objects.

#include "QuorFeatures/settings/models/desktop_settings_store.h"
#include "api/api_client.h"
#include "api/endpoints/fast_action_library.h"
#include "core/assistant/fast_action.h"
#include "core/async/task.h"

#include <qcoro/qcorotask.h>

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <optional>
#include <set>
#include <vector>

namespace quor {

class FastActionsModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(QVariantList actions READ actionValues NOTIFY actionsChanged)
  Q_PROPERTY(int count READ count NOTIFY actionsChanged)
  // The list holds the most it may; nothing more can be added.
  Q_PROPERTY(bool isFull READ isFull NOTIFY actionsChanged)
  Q_PROPERTY(bool hasLibrary READ hasLibrary NOTIFY libraryChanged)
  // Empty while there is no library.
  Q_PROPERTY(QVariantList library READ libraryValues NOTIFY libraryChanged)
  Q_PROPERTY(bool libraryFailed READ libraryFailed NOTIFY libraryFailedChanged)

 public:
  enum class Outcome {
    done,     // the list now holds the change
    invalid,  // nothing written: a required field was empty, or no action had the id
    full,     // nothing written: the list already holds the most it may
  };

  FastActionsModel(DesktopSettingsStore& desktop, APIClient api, QObject* parent = nullptr);
  ~FastActionsModel() override;

  // The whole list, in the order it is shown and offered.
  const QList<FastAction>& actions() const { return desktop_.settings().fastActions; }
  // The switched-on actions, in list order.
  QList<FastAction> enabled() const;

  // `full` when switching one on would pass the number of switched-on actions the settings keep
  // on reading; the flag would silently be lost at the next start.
  Outcome setEnabled(const QString& id, bool enabled);
  // Moves the actions at the offsets in front of the one that stood at `toOffset` (the count: to
  // the end), keeping their order. Offsets outside the list are ignored.
  void move(const std::set<qsizetype>& fromOffsets, qsizetype toOffset);
  // A new action has an empty id; a known id replaces that action in place.
  Outcome save(const FastAction& action);
  void deleteAction(const QString& id);
  // The four built-in actions, all on; custom and library actions are dropped.
  void restoreDefaults();

  // Clears libraryFailed(), then sets library() or libraryFailed() from the answer. Of loads that
  // overlap, only the one started last writes its answer.
  QCoro::Task<void> loadLibrary();
  // Appends the item, switched off, and tells the backend without waiting for it. Does nothing
  // for an item already added, a full list or an item with a blank name or prompt.
  void addFromLibrary(const FastActionLibraryItem& item);
  bool isAdded(const FastActionLibraryItem& item) const;

  // Nothing until a load succeeds; a failed load keeps what an earlier one brought.
  const std::optional<QList<FastActionLibraryItem>>& library() const { return library_; }
  bool libraryFailed() const { return libraryFailed_; }

  // For views.
  QVariantList actionValues() const;
  int count() const { return static_cast<int>(actions().size()); }
  bool isFull() const { return count() >= FastActionRules::maxActions; }
  bool hasLibrary() const { return library_.has_value(); }
  QVariantList libraryValues() const;
  // "done", "invalid" or "full".
  Q_INVOKABLE QString switchAction(const QString& id, bool enabled);
  Q_INVOKABLE void moveRows(const QList<int>& fromOffsets, int toOffset);
  // `action` as in `actions`; a missing id is a new action.
  Q_INVOKABLE QString saveAction(const QVariantMap& action);
  Q_INVOKABLE void restoreDefaultActions() { restoreDefaults(); }
  // Starts a load and returns at once.
  Q_INVOKABLE void startLoadingLibrary() { (void)loadLibrary(); }
  Q_INVOKABLE bool isAddedId(qint64 libraryId) const;
  // Adds the held library's item with that id; nothing when the library holds none.
  Q_INVOKABLE void addFromLibraryId(qint64 libraryId);

 signals:
  void actionsChanged();
  void libraryChanged();
  void libraryFailedChanged();

 private:
  void write(QList<FastAction> actions);
  void setLibrary(std::optional<QList<FastActionLibraryItem>> library);
  void setLibraryFailed(bool failed);

  DesktopSettingsStore& desktop_;
  const APIClient api_;
  std::optional<QList<FastActionLibraryItem>> library_{};
  bool libraryFailed_ = false;
  // Counts loads, so that an answer to an older one is dropped.
  quint64 libraryGeneration_ = 0;
  // What observers last heard of, so that other settings changes stay quiet here.
  QList<FastAction> shownActions_;
  // Add reports still under way; they need nothing of the model.
  std::vector<TaskHandle> reports_{};
};

}  // namespace quor
