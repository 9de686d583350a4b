// Renders the assistant settings page, its editor and its library sheet in a real window at the
// window's minimum and default sizes and at a large text size, one PNG each into the folder given
// as the argument; run under xvfb-run to look at them.

#include "QuorDesign/text/ice_fonts.h"
#include "QuorDesign/text/texts.h"
#include "QuorFeatures/assistant/fastactions/fast_actions_model.h"
#include "QuorFeatures/settings/models/desktop_settings_store.h"
#include "QuorFeatures/workspace/models/desktop_navigation.h"
#include "api/api_client.h"
#include "api/http_transport.h"
#include "core/defaults/user_defaults.h"
#include "core/localization/localizer.h"
#include "tests/support/scene_shot.h"
#include "tools/loopback-servers/backend_test_server.h"

#include <QtQml/qqmlextensionplugin.h>
#include <QDir>
#include <QGuiApplication>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickView>

#include <cstdio>

// The QML modules are linked in statically, so each plugin has to be named here; otherwise the
// imports at the top of the scene, such as QuorFeatures.Workspace, would not be found when it
// loads.
Q_IMPORT_QML_PLUGIN(QuorDesignPlugin)
Q_IMPORT_QML_PLUGIN(QuorFeatures_SettingsPlugin)
Q_IMPORT_QML_PLUGIN(QuorFeatures_AppPlugin)
Q_IMPORT_QML_PLUGIN(QuorFeatures_AccountsPlugin)
Q_IMPORT_QML_PLUGIN(QuorFeatures_LivePlugin)
Q_IMPORT_QML_PLUGIN(QuorFeatures_AssistantPlugin)
Q_IMPORT_QML_PLUGIN(QuorFeatures_WorkspacePlugin)

namespace {

// The page beside a sidebar-wide gap, as the settings view lays it out, with the dialog layer
// over both; `open` is "", "editor", "editNamed" or "library".
constexpr auto kScene = R"(import QtQuick
import QuorDesign
import QuorFeatures.Workspace
import QuorFeatures.Assistant
Rectangle {
    color: IceColor.canvas
    Component.onCompleted: {
        IceTextStyle.textScale = textScale
        if (open === "editor") dialog.openEditor()
        else if (open === "editNamed") dialog.openEditor(fastActions.actions[4])
        else if (open === "library") dialog.openLibrary()
        else if (open === "restore") confirmation.askRestore()
    }
    AssistantDialogBinding { id: dialog }
    AssistantConfirmationBinding { id: confirmation }
    Rectangle { id: sidebar; width: 220; height: parent.height; color: IceColor.surfaceSoft }
    AssistantSettingsPage {
        anchors.left: sidebar.right; anchors.right: parent.right; height: parent.height
        actions: fastActions; navigation: shellNavigation; target: "vi"; uiLanguage: "en"
        dialog: dialog; confirmation: confirmation
    }
    AssistantSettingsModals {
        anchors.fill: parent
        kind: dialog.kind; action: dialog.action; actions: fastActions; target: "vi"; uiLanguage: "en"
        onDismissed: dialog.clear()
    }
    IceConfirmDialog {
        anchors.fill: parent
        isPresented: confirmation.isAsked
        title: Texts.tr("desktop.ai.restore.title"); message: Texts.tr("desktop.ai.restore.message")
        cancel: Texts.tr("common.cancel"); confirm: Texts.tr("desktop.ai.restore.confirm")
        returnConfirms: false
    }
})";

}  // namespace

// One backend, settings store, fast-actions model, navigation and localizer serve the whole run,
// while each shot gets a view of its own. The exit status is 2 without a folder argument, 1 when
// at least one shot failed and 0 when all were saved.
int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s OUT_DIR\n", argv[0]);
    return 2;
  }
  // The fonts come after the application object, which Qt's font handling needs, and before the
  // first view lays out any text.
  quor::design::IceFonts::ensureLoaded();
  const QDir out(QString::fromLocal8Bit(argv[1]));
  // mkpath also creates missing parent folders and accepts a folder that is already there, so a
  // second run can use the same one.
  QDir().mkpath(out.path());

  // Declared before the model that talks to it: locals go in reverse order, so the server outlives
  // its client.
  quor::test::BackendTestServer backend;
  // The three rows differ on purpose: usage counts of 128, 1 and 0 show the plural, the singular
  // and the unused wording, and the last row adds markup that must appear as plain text, an
  // unfamiliar icon name and a description long enough to wrap.
  backend.enqueue("GET", "/api/ai/fast-actions/library",
                  quor::test::ScriptedAnswer::json(200, R"({"actions":[
      {"id":1,"icon":"summarize","name":"Summarise the call","description":"The main points so far, in a few lines","prompt":"p","usageCount":128},
      {"id":2,"icon":"reply","name":"Suggest a reply","description":"What I could say next","prompt":"p","usageCount":1},
      {"id":3,"icon":"rocket","name":"<b>Plain</b> text from the backend","description":"An icon the application does not know, and a longer description that wraps onto a second line of the row","prompt":"p","usageCount":0}]})"));
  // The path carries id 2, the same entry that addFromLibrary is given below, and the answer
  // raises its count from 1 to 2.
  backend.enqueue("POST", "/api/ai/fast-actions/library/2/add",
                  quor::test::ScriptedAnswer::json(200, R"({"usageCount":2})"));
  // Settings held in memory start empty on each run, so the pictures don't depend on the user's
  // own settings and leave nothing behind.
  quor::InMemoryDefaults defaults;
  quor::DesktopSettingsStore store(defaults, QStringLiteral("desktop.v1"), quor::AppSettings{});
  quor::FastActionsModel fastActions(
      store,
      quor::APIClient(backend.baseURL(),
                      quor::APIClient::urlSessionTransport(std::make_shared<quor::HttpSession>()),
                      quor::AuthHeaders::none()));
  // The next three steps build the list that the page shows. The editNamed shots open actions[4],
  // so at least five actions must exist after them, and changing their order or number can change
  // which action the editor shows.
  fastActions.restoreDefaults();
  // A name this long tests the row and the editor at the narrow size. The last two values leave
  // the action switched off and without a library id.
  quor::FastAction mine{
      "custom-1",          "school", "Explain the term like a teacher would, step by step",
      "Explain {{input}}", false,    std::nullopt};
  fastActions.save(mine);
  fastActions.addFromLibrary({2, "reply", "Suggest a reply", "", "Reply to it", 1});
  quor::DesktopNavigation navigation;
  quor::Localizer localizer(QStringLiteral("en"));

  // The `open` value goes to the scene as it is, where the empty string matches no branch and
  // leaves the page without a dialog. The name becomes the name of the picture.
  struct Shot {
    const char* name;
    const char* open;
    QSize size;
    double textScale;
  };
  // The large-text shots use the minimum size, 1024 by 700, because larger text in the smallest
  // window is where the layout is tightest.
  const Shot shots[] = {
      {"assistant-page-minimum", "", {1024, 700}, 1.0},
      {"assistant-page-default", "", {1360, 880}, 1.0},
      {"assistant-page-large-text", "", {1024, 700}, 1.3},
      {"assistant-editor-minimum", "editNamed", {1024, 700}, 1.0},
      {"assistant-editor-default", "editor", {1360, 880}, 1.0},
      {"assistant-editor-large-text", "editNamed", {1024, 700}, 1.3},
      {"assistant-library-minimum", "library", {1024, 700}, 1.0},
      {"assistant-library-default", "library", {1360, 880}, 1.0},
      {"assistant-restore-minimum", "restore", {1024, 700}, 1.0},
  };
  int failures = 0;
  // A new view means a new engine and a new scene, so a dialog opened for one shot can't still be
  // open in the next.
  for (const Shot& shot : shots) {
    QQuickView view;
    // The localizer and the four context properties must be in place before the scene loads: its
    // bindings call Texts.tr, and its onCompleted handler reads `textScale` and `open` just once.
    quor::design::useLocalizer(*view.engine(), &localizer);
    view.rootContext()->setContextProperty("fastActions", &fastActions);
    view.rootContext()->setContextProperty("shellNavigation", &navigation);
    view.rootContext()->setContextProperty("open", QString::fromLatin1(shot.open));
    view.rootContext()->setContextProperty("textScale", shot.textScale);
    // The scene's root rectangle sets no size of its own, so it takes the size of the view.
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.resize(shot.size);
    // A scene that fails to load is counted and skipped, so the remaining shots are still made.
    if (!quor::testing::loadScene(view, QString::fromUtf8(kScene))) {
      ++failures;
      continue;
    }
    if (!quor::testing::showAndSave(view, out, QString::fromLatin1(shot.name),
                                    std::chrono::milliseconds(900))) {
      ++failures;
    }
  }
  return failures == 0 ? 0 : 1;
}
