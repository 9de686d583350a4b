// Renders each account screen in a real window and writes one PNG per screen into the folder
// given as the argument; run under xvfb-run to look at them.

#include "tests/features/accounts/accounts_fixtures.h"
#include "tests/support/scene_shot.h"

#include <QtQml/qqmlextensionplugin.h>
#include <QDir>
#include <QGuiApplication>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>

#include <cstdio>

// Statically linked QML modules need their plugins referenced here, or the scenes' import
// statements would not resolve.
Q_IMPORT_QML_PLUGIN(QuorDesignPlugin)
Q_IMPORT_QML_PLUGIN(QuorFeatures_AccountsPlugin)
Q_IMPORT_QML_PLUGIN(QuorFeatures_SettingsPlugin)

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  // QGuiApplication has already removed the options it recognises from argv, so the first
  // remaining argument is the folder. Exit code 2 means wrong usage, 1 means that at least one
  // screen failed.
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s OUT_DIR\n", argv[0]);
    return 2;
  }
  const QDir out(QString::fromLocal8Bit(argv[1]));
  QDir().mkpath(out.path());
  // Declared outside the loop so that it outlives every view that refers to it. The models made
  // for earlier shots stay alive as its children until main() ends.
  quor::AccountsFixtures fixtures;
  struct Shot {
    const char* name;
    // A complete scene whose first opening brace must belong to the root object, because the loop
    // inserts a binding right after it.
    const char* qml;
    QSize size;
  };
  // The order of calls inside a scene matters. In verify-email, makeAuth() comes first because it
  // replaces the provider, then failNextWith("network") scripts the failure, and only then does
  // the resend start and run into it. The delete-account scene opens its section from a 100 ms
  // timer, once the page has been built.
  const Shot shots[] = {
      {"sign-in",
       R"(import QtQuick; import QuorFeatures.Accounts
        Rectangle { color: "#EEF4F7"; DesktopAuthFlow { anchors.centerIn: parent; width: 520; height: parent.height
          auth: fixtures.makeAuth(); account: fixtures.makeAccount()
          Component.onCompleted: { current.email = " "; current.forgot() } } })",
       {1000, 900}},
      {"sign-up",
       R"(import QtQuick; import QuorFeatures.Accounts
        Rectangle { color: "#EEF4F7"; DesktopAuthFlow { anchors.centerIn: parent; width: 520; height: parent.height
          auth: fixtures.makeAuth(); account: fixtures.makeAccount()
          Component.onCompleted: { showPage("signUp"); current.password = "secret"; current.confirmation = "secrex"; current.confirmationTouched = true } } })",
       {1000, 900}},
      {"verify-email",
       R"(import QtQuick; import QuorFeatures.Accounts
        Rectangle { color: "#EEF4F7"; DesktopVerifyEmailView { id: v; anchors.centerIn: parent; width: 520; height: parent.height
          auth: { const a = fixtures.makeAuth(); fixtures.verify(a, "ann@example.com"); fixtures.failNextWith("network"); a.startResendVerification(); return a } } })",
       {1000, 700}},
      {"pending-deletion",
       R"(import QtQuick; import QuorFeatures.Accounts
        PendingDeletionView { auth: fixtures.makeAuth("ann@example.com")
          account: { const a = fixtures.makeAccount(409, '{"error":"ACCOUNT_DELETION_PENDING","message":"m","deletion_scheduled_at":"2025-03-05T14:30:00Z"}'); a.startRefresh(); return a } })",
       {1000, 700}},
      {"account-settings",
       R"(import QtQuick; import QuorFeatures.Accounts
        Rectangle { color: "#EEF4F7"; AccountSettingsPage { anchors.fill: parent
          auth: fixtures.makeAuth("kay@example.com", "Kay Lee"); account: fixtures.makeAccount(500, '{"error":"BOOM","message":"m"}') } })",
       {900, 500}},
      {"delete-account",
       R"(import QtQuick; import QuorFeatures.Accounts
        Rectangle { color: "#EEF4F7"; AccountSettingsPage { id: page; anchors.fill: parent
          auth: fixtures.makeAuth("kay@example.com", "Kay Lee"); account: fixtures.makeAccount() }
          Timer { interval: 100; running: true; onTriggered: page.showsDeleteAccount = true } })",
       {900, 600}},
      {"account-panel",
       R"(import QtQuick; import QuorFeatures.Accounts
        Rectangle { color: "white"; AccountView { x: 24; y: 24; width: 420
          auth: fixtures.makeAuth("kay@example.com")
          account: { const a = fixtures.makeAccount(409, '{"error":"ACCOUNT_DELETION_PENDING","message":"m","deletion_scheduled_at":"2025-03-05T14:30:00Z"}'); a.startRefresh(); return a } } })",
       {480, 240}},
  };
  int failures = 0;
  for (const auto& shot : shots) {
    // A new view brings its own QML engine, so singletons such as Texts start fresh and no screen
    // inherits state from the one before.
    QQuickView view;
    // Has to be set before loading, since the scenes call fixtures while their bindings are first
    // evaluated.
    view.rootContext()->setContextProperty("fixtures", &fixtures);
    // The root item takes the window's size, which is why the scenes give their root none.
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.resize(shot.size);
    // Every view reads its texts through the Texts singleton, which the root sets.
    QString qml = QString::fromUtf8(shot.qml);
    // "Rectangle { color: ..." becomes "Rectangle { Binding { ... } color: ...", which gives every
    // scene its texts without repeating the binding in each.
    qml.insert(qml.indexOf(QLatin1Char('{')) + 1,
               QStringLiteral(" Binding { target: Texts; property: \"localizer\"; value: "
                              "fixtures.localizer }"));
    qml.prepend(QStringLiteral("import QuorDesign; "));
    if (!quor::testing::loadScene(view, qml)) {
      // A scene that fails to load is counted and skipped, so the remaining screens are still
      // written.
      ++failures;
      continue;
    }
    if (!quor::testing::showAndSave(view, out, QString::fromLatin1(shot.name),
                                    std::chrono::milliseconds(800))) {
      ++failures;
    }
  }
  return failures == 0 ? 0 : 1;
}
