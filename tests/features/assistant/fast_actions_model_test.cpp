// The fast-actions model over a real desktop settings store in memory and the real backend
// client against a loopback stand-in.

#include "QuorFeatures/assistant/fastactions/fast_actions_model.h"
#include "api/http_transport.h"
#include "core/defaults/user_defaults.h"
#include "tests/features/settings/settings_test_support.h"
#include "tests/support/counting_defaults.h"
#include "tests/support/event_loop.h"
#include "tools/loopback-servers/backend_test_server.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QUuid>

namespace quor {
namespace {

using test::BackendTestServer;
using test::ScriptedAnswer;
using Outcome = FastActionsModel::Outcome;

const QString kKey = QStringLiteral("desktop.v1");
const QByteArray kLibraryPath = "/api/ai/fast-actions/library";

using testing::CountingDefaults;

// Switched off unless asked for, so that long lists can be built without running into the limit on
// enabled actions.
FastAction custom(const QString& id, bool enabled = false) {
  return FastAction{id,
                    QStringLiteral("chat"),
                    QStringLiteral("Name ") + id,
                    QStringLiteral("Prompt ") + id,
                    enabled,
                    std::nullopt};
}

QList<FastAction> customs(int count) {
  QList<FastAction> list;
  for (int i = 0; i < count; ++i) list.append(custom(QStringLiteral("c%1").arg(i)));
  return list;
}

// The spaces around the icon are deliberate: they show that adding from the library trims the
// fields it copies.
FastActionLibraryItem item(std::int64_t id, QString name = QStringLiteral("Summary"),
                           QString prompt = QStringLiteral("Summarise {{input}}")) {
  return FastActionLibraryItem{
      id, QStringLiteral(" summarize "), std::move(name), QStringLiteral("d"), std::move(prompt),
      3};
}

QList<QString> ids(const QList<FastAction>& list) {
  QList<QString> out;
  for (const FastAction& a : list) out.append(a.id);
  return out;
}

// The member order matters: the store is built on defaults, and the model on the store and the
// server's address. Members are destroyed in reverse, so the model goes before the things it uses.
struct FastActionsFixture : ::testing::Test {
  CountingDefaults defaults;
  DesktopSettingsStore store{defaults, kKey, AppSettings{}};
  BackendTestServer server;
  FastActionsModel model{
      store,
      APIClient(server.baseURL(), APIClient::urlSessionTransport(std::make_shared<HttpSession>()),
                AuthHeaders::none())};

  // Writes the starting list through the store and then clears the counter, so that writes counts
  // only what the model does afterwards.
  void setList(QList<FastAction> list) {
    store.update([&](DesktopSettings& d) { d.fastActions = std::move(list); });
    defaults.writes = 0;
  }
  // The list as the next start of the application reads it back.
  QList<FastAction> reread() const {
    // The stored bytes are copied into separate defaults and decoded by a new store, so its
    // clean-up rules apply without touching the write counter. Something must have been stored
    // under the key first, since the result of data is dereferenced unchecked.
    InMemoryDefaults copy;
    copy.setData(kKey, *defaults.data(kKey));
    return DesktopSettingsStore(copy, kKey, AppSettings{}).settings().fastActions;
  }
  QList<test::RecordedRequest> addReports() const {
    QList<test::RecordedRequest> out;
    // Both ends of the path are tested so that a plain request for the library list is not counted
    // as a report.
    for (const auto& r : server.requests())
      if (r.path.startsWith(kLibraryPath + "/") && r.path.endsWith("/add")) out.append(r);
    return out;
  }
};

TEST_F(FastActionsFixture, SaveTrimsCutsAndRefusesBlanks) {
  const QString emoji = QStringLiteral("\U0001F600");
  struct Case {
    FastAction given;
    Outcome outcome;
    QString id, icon, name, prompt;  // of the stored last action when done
  };
  const QString ws = QStringLiteral(" \u00A0\u3000\n");
  // An id made only of white space is refused, whereas a truly empty id asks for a new one. In the
  // last row the id has 127 + 2 = 129 units and the name 255 + 2 = 257; both cuts fall inside the
  // emoji, so the whole pair is dropped.
  const Case cases[] = {
      {{"", "quiz", ws, "p", true, {}}, Outcome::invalid, {}, {}, {}, {}},
      {{"", "quiz", "n", ws, true, {}}, Outcome::invalid, {}, {}, {}, {}},
      {{ws, "quiz", "n", "p", true, {}}, Outcome::invalid, {}, {}, {}, {}},
      {{"  mine\t", ws + "quiz ", ws + "Name" + ws, "\nDo it ", false, {}},
       Outcome::done,
       "mine",
       "quiz",
       "Name",
       "Do it"},
      {{"long", QString(70, 'i'), QString(300, 'n'), QString(32001, 'p'), false, {}},
       Outcome::done,
       "long",
       QString(64, 'i'),
       QString(256, 'n'),
       QString(32000, 'p')},
      // A cut never leaves half of a surrogate pair; an empty icon is allowed.
      {{QString(127, 'x') + emoji, "", QString(255, 'n') + emoji, "p", false, {}},
       Outcome::done,
       QString(127, 'x'),
       "",
       QString(255, 'n'),
       "p"},
  };
  for (const Case& c : cases) {
    // Each case starts again from four actions, so a saved one is always the fifth and a refused
    // one must leave exactly these four.
    setList(customs(4));
    EXPECT_EQ(model.save(c.given), c.outcome)
        << qPrintable(c.given.id) << "|" << qPrintable(c.given.name);
    if (c.outcome != Outcome::done) {
      EXPECT_EQ(model.actions(), customs(4));
      EXPECT_EQ(defaults.writes, 0);
      continue;
    }
    ASSERT_EQ(model.actions().size(), 5);
    const FastAction& saved = model.actions().last();
    EXPECT_EQ(saved.id, c.id);
    EXPECT_EQ(saved.icon, c.icon);
    EXPECT_EQ(saved.name, c.name);
    EXPECT_EQ(saved.prompt, c.prompt);
    EXPECT_EQ(defaults.writes, 1);
    EXPECT_EQ(reread(), model.actions()) << "the next start reads what was saved";
  }
}

TEST_F(FastActionsFixture, NewActionGetsAFreshCustomIdAndAnEditReplacesInPlace) {
  setList(customs(3));
  FastAction fresh = custom(QString());
  fresh.libraryId = 12;
  ASSERT_EQ(model.save(fresh), Outcome::done);
  const QString id = model.actions().last().id;
  ASSERT_TRUE(id.startsWith("custom-"));
  EXPECT_FALSE(QUuid::fromString(id.mid(7)).isNull());
  // The prefix custom- has 7 characters and a UUID written without braces has 36.
  EXPECT_EQ(id.size(), 7 + 36);
  EXPECT_EQ(model.actions().last().libraryId, 12);
  // The caller's action still has an empty id, since save works on its own copy, so saving it
  // again adds another action instead of editing the first.
  ASSERT_EQ(model.save(fresh), Outcome::done);
  EXPECT_NE(model.actions().last().id, id) << "each new action gets its own id";

  // A known id makes this an edit: the action is replaced at its old index and the order stays as
  // it was.
  FastAction edited = custom("c1");
  edited.name = "Renamed";
  ASSERT_EQ(model.save(edited), Outcome::done);
  EXPECT_EQ(ids(model.actions()).mid(0, 3), (QList<QString>{"c0", "c1", "c2"}));
  EXPECT_EQ(model.actions()[1].name, "Renamed");
}

TEST_F(FastActionsFixture, FiftyActionsRefuseANewOneButTakeEdits) {
  setList(customs(49));
  // The limit is inclusive: 49 + 1 = 50 is still accepted, and only the next new id is refused.
  ASSERT_EQ(model.save(custom("new-50")), Outcome::done);
  ASSERT_EQ(model.actions().size(), 50);
  defaults.writes = 0;

  EXPECT_EQ(model.save(custom("new-51")), Outcome::full);
  EXPECT_EQ(defaults.writes, 0);
  EXPECT_EQ(model.actions().size(), 50);

  // The limit applies to new ids only; an edit leaves the count at 50 and has to work on a full
  // list.
  FastAction edited = custom("c7");
  edited.prompt = "changed";
  EXPECT_EQ(model.save(edited), Outcome::done);
  EXPECT_EQ(model.actions()[7].prompt, "changed");
  EXPECT_EQ(reread(), model.actions());
}

TEST_F(FastActionsFixture, SetEnabledWritesOnlyRealChangesAndStaysWithinWhatIsKept) {
  setList(customs(6));
  EXPECT_EQ(model.setEnabled("nope", true), Outcome::invalid);
  // The action is already off, so the call succeeds without a write; an unknown id is an error
  // even though it writes nothing either.
  EXPECT_EQ(model.setEnabled("c2", false), Outcome::done);
  EXPECT_EQ(defaults.writes, 0);

  QSignalSpy changed(&model, &FastActionsModel::actionsChanged);
  for (const char* id : {"c0", "c2", "c3", "c5"})
    EXPECT_EQ(model.setEnabled(id, true), Outcome::done);
  EXPECT_EQ(defaults.writes, 4);
  EXPECT_EQ(changed.count(), 4);
  // Enabled actions come back in list order. Four is also the most that can be on at once.
  EXPECT_EQ(ids(model.enabled()), (QList<QString>{"c0", "c2", "c3", "c5"}));

  // A fifth would come back switched off at the next start.
  EXPECT_EQ(model.setEnabled("c4", true), Outcome::full);
  EXPECT_EQ(defaults.writes, 4);
  // Switching one off frees a place, so the action refused just before can now be switched on.
  EXPECT_EQ(model.setEnabled("c2", false), Outcome::done);
  EXPECT_EQ(model.setEnabled("c4", true), Outcome::done);
  EXPECT_EQ(reread(), model.actions());

  // Saving a switched-on new action at the limit keeps it, switched off, as the settings will.
  ASSERT_EQ(model.save(custom("c6", true)), Outcome::done);
  EXPECT_FALSE(model.actions().last().enabled);
  EXPECT_EQ(reread(), model.actions());
}

TEST_F(FastActionsFixture, MoveWritesOnlyWhenTheOrderChanges) {
  struct Case {
    std::set<qsizetype> from;
    qsizetype to;
    QList<QString> order;  // empty: unchanged, nothing written
  };
  // Destinations are gaps counted before anything is removed. Moving rows 0 and 3 to gap 2 takes
  // out c0 and c3, keeps c1 in front of the gap, and puts both back before c2. The set sorts its
  // indices, so {4, 1} moves c1 ahead of c4. Gap 6 of five rows, gap -1 and row 9 do not exist,
  // and such moves are ignored.
  const Case cases[] = {
      {{2}, 2, {}},
      {{2}, 3, {}},
      {{2}, 0, {"c2", "c0", "c1", "c3", "c4"}},
      {{0}, 2, {"c1", "c0", "c2", "c3", "c4"}},
      {{1}, 5, {"c0", "c2", "c3", "c4", "c1"}},
      {{0, 3}, 2, {"c1", "c0", "c3", "c2", "c4"}},
      {{4, 1}, 0, {"c1", "c4", "c0", "c2", "c3"}},
      {{0, 1}, 1, {}},
      {{2}, 6, {}},
      {{2}, -1, {}},
      {{9}, 0, {}},
  };
  for (const Case& c : cases) {
    setList(customs(5));
    model.move(c.from, c.to);
    const QList<QString> expected =
        c.order.isEmpty() ? QList<QString>{"c0", "c1", "c2", "c3", "c4"} : c.order;
    EXPECT_EQ(ids(model.actions()), expected) << "to " << c.to;
    EXPECT_EQ(defaults.writes, c.order.isEmpty() ? 0 : 1) << "to " << c.to;
  }
}

TEST_F(FastActionsFixture, DeleteAndRestoreDefaults) {
  // Mixes in one built-in action, explain, so that the list differs from the defaults in both
  // order and content.
  setList(customs(3) + DefaultFastActions::all().mid(1, 1));
  model.deleteAction("unknown");
  EXPECT_EQ(defaults.writes, 0);
  model.deleteAction("c1");
  EXPECT_EQ(ids(model.actions()), (QList<QString>{"c0", "c2", "explain"}));
  EXPECT_EQ(defaults.writes, 1);

  model.restoreDefaults();
  EXPECT_EQ(model.actions(), DefaultFastActions::all());
  // The defaults come back with four actions switched on, which already uses up the limit.
  EXPECT_EQ(ids(model.enabled()), (QList<QString>{"answer", "explain", "translate-my", "correct"}));
  model.restoreDefaults();
  // One write came from the deletion and one from each of the two restores, though the second
  // restore changed nothing in the list.
  EXPECT_EQ(defaults.writes, 3) << "restoring always writes";
}

TEST_F(FastActionsFixture, LibraryLoadKeepsEarlierItemsWhenALaterLoadFails) {
  testing::LogCapture log;
  QSignalSpy failed(&model, &FastActionsModel::libraryFailedChanged);
  QSignalSpy loaded(&model, &FastActionsModel::libraryChanged);
  // The answers are used in the order they are queued: a server error, a good list, then a body
  // that cannot be parsed. The item with an empty name in the good list must be dropped.
  server.enqueue("GET", kLibraryPath, ScriptedAnswer::json(500, R"({"error":"x"})"));
  server.enqueue("GET", kLibraryPath, ScriptedAnswer::json(200, R"({"actions":[
                   {"id":4,"icon":"school","name":"Tutor","description":"","prompt":"Teach",
                    "usageCount":9},
                   {"id":5,"icon":"","name":"","description":"","prompt":"Dropped",
                    "usageCount":0}]})"));
  server.enqueue("GET", kLibraryPath, ScriptedAnswer::json(200, "not json"));

  QCoro::waitFor(model.loadLibrary());
  EXPECT_FALSE(model.library().has_value());
  EXPECT_TRUE(model.libraryFailed());
  EXPECT_TRUE(log.has("fast_action_library_failed"));

  QCoro::waitFor(model.loadLibrary());
  EXPECT_FALSE(model.libraryFailed());
  const QList<FastActionLibraryItem> items{{4, "school", "Tutor", "", "Teach", 9}};
  EXPECT_EQ(model.library(), items);

  QCoro::waitFor(model.loadLibrary());
  EXPECT_TRUE(model.libraryFailed());
  // A failed reload sets the flag but leaves the last good list in place.
  EXPECT_EQ(model.library(), items);
  EXPECT_EQ(loaded.count(), 1);
  // The flag went on, off and on again over the three loads, one signal for each change, while the
  // list changed only once.
  EXPECT_EQ(failed.count(), 3);
  EXPECT_EQ(log.matching("fast_action_library_failed").size(), 2);
}

// Of two loads that overlap, the one started later decides, whichever answers last: an older
// answer that comes in after it neither replaces its list nor marks the library failed.
TEST_F(FastActionsFixture, TheLaterOfTwoLibraryLoadsDecidesWhatIsShown) {
  const QByteArray newer = R"({"actions":[{"id":2,"icon":"chat","name":"New","description":"",
                               "prompt":"P","usage_count":1}]})";
  struct Case {
    const char* name;
    ScriptedAnswer older;
  };
  const Case cases[] = {
      {"older fails late", ScriptedAnswer::json(500, R"({"error":"x"})")},
      {"older lists late", ScriptedAnswer::json(200, R"({"actions":[{"id":1,"icon":"chat",
                            "name":"Old","description":"","prompt":"P","usage_count":1}]})")},
  };
  // Taken by value because the delay is set on the case's own answer below.
  for (Case c : cases) {
    // A server of its own for each case keeps the request count starting at zero, which the wait
    // below relies on.
    BackendTestServer slowServer;
    FastActionsModel fresh{
        store, APIClient(slowServer.baseURL(),
                         APIClient::urlSessionTransport(std::make_shared<HttpSession>()),
                         AuthHeaders::none())};
    // Long enough for the second load to be answered while the first is still waiting.
    c.older.delay = std::chrono::milliseconds(400);
    slowServer.enqueue("GET", kLibraryPath, c.older);
    slowServer.enqueue("GET", kLibraryPath, ScriptedAnswer::json(200, newer));

    auto first = fresh.loadLibrary();
    // The second request reaches the server after the first, so each gets its own answer.
    ASSERT_TRUE(testing::pumpUntil([&] { return slowServer.requests().size() == 1; })) << c.name;
    auto second = fresh.loadLibrary();
    // Waiting for the later load first lets its list arrive before the older answer does.
    QCoro::waitFor(std::move(second));
    ASSERT_TRUE(fresh.library().has_value()) << c.name;
    EXPECT_EQ(fresh.library()->front().name, QStringLiteral("New")) << c.name;

    // The spies are attached only now, so they record nothing but the effects of the older answer.
    QSignalSpy changed(&fresh, &FastActionsModel::libraryChanged);
    QSignalSpy failed(&fresh, &FastActionsModel::libraryFailedChanged);
    QCoro::waitFor(std::move(first));
    EXPECT_EQ(fresh.library()->front().name, QStringLiteral("New")) << c.name;
    EXPECT_FALSE(fresh.libraryFailed()) << c.name;
    EXPECT_EQ(changed.count(), 0) << c.name;
    EXPECT_EQ(failed.count(), 0) << c.name;
  }
}

TEST_F(FastActionsFixture, AddFromLibraryAppendsOnceAndReportsOnce) {
  // Queued before the calls that must do nothing; the report count at the end shows that only one
  // request was sent.
  server.enqueue("POST", kLibraryPath + "/7/add", ScriptedAnswer::json(200, R"({"usageCount":4})"));
  // A full list, an item already added (under whatever id) or blank after trimming: nothing
  // happens.
  setList(customs(50));
  model.addFromLibrary(item(11));
  EXPECT_EQ(model.actions().size(), 50);
  EXPECT_EQ(defaults.writes, 0);

  FastAction copied = custom("renamed");
  // The id gives no hint of the library here, so isAdded has to go by the library id.
  copied.libraryId = 3;
  setList(customs(2) + QList<FastAction>{copied});
  model.addFromLibrary(item(3));
  model.addFromLibrary(item(8, QStringLiteral(" \n")));
  model.addFromLibrary(item(9, QStringLiteral("Name"), QStringLiteral("\u3000")));
  EXPECT_EQ(defaults.writes, 0);
  EXPECT_TRUE(model.isAdded(item(3)));
  EXPECT_FALSE(model.isAdded(item(7)));

  model.addFromLibrary(item(7));
  ASSERT_EQ(model.actions().size(), 4);
  // The new action gets the id lib-7 and the trimmed icon, and starts switched off, so adding
  // never runs into the limit on enabled actions.
  EXPECT_EQ(model.actions().last(),
            (FastAction{"lib-7", "summarize", "Summary", "Summarise {{input}}", false, 7}));
  EXPECT_TRUE(model.isAdded(item(7)));
  EXPECT_EQ(reread(), model.actions());
  // The second add finds library id 7 in the list and returns without appending or reporting.
  model.addFromLibrary(item(7));
  EXPECT_EQ(model.actions().size(), 4);

  // The report is sent in the background after the action is added, so the test waits for it, then
  // drains the event loop to give a second report the chance to show up.
  ASSERT_TRUE(testing::pumpUntil([&] { return !addReports().isEmpty(); }));
  testing::drainEvents();
  ASSERT_EQ(addReports().size(), 1);
  EXPECT_EQ(addReports()[0].path, kLibraryPath + "/7/add");
  EXPECT_EQ(addReports()[0].method, "POST");
}

TEST_F(FastActionsFixture, AFailedAddReportIsLoggedAndTheActionStays) {
  testing::LogCapture log;
  server.enqueue("POST", kLibraryPath + "/7/add", ScriptedAnswer::json(503, R"({"error":"x"})"));
  setList({});
  // The action is added locally without waiting for the server, and a failed report does not take
  // it back; the failure is only logged.
  model.addFromLibrary(item(7));
  ASSERT_TRUE(testing::pumpUntil([&] { return log.has("fast_action_add_failed"); }));
  EXPECT_EQ(ids(model.actions()), QList<QString>{"lib-7"});
  // A failed report is not sent again.
  EXPECT_EQ(addReports().size(), 1);
}

}  // namespace
}  // namespace quor
