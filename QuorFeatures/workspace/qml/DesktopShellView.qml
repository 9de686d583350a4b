import QtQuick
import QtQuick.Layouts
import QuorDesign
import QuorFeatures.Accounts
import QuorFeatures.App
import QuorFeatures.Workspace

// The frame of the main window: the title bar across the top and beneath it the root view
// and, while a settings page is chosen, the settings view above it. Also asks before an update
// install interrupts a session.
Item {
    id: root

    required property AppModel app
    property AuthModel auth: null
    property AccountModel account: null
    property DesktopNavigation navigation: null
    property AppUpdateModel update: null
    // The workspace, built while the application is ready.
    property Component workspace: null
    // The settings pages; none in a build without them (their buttons are then absent).
    property Component settingsView: null

    readonly property bool isReady: app.route === "ready" && !(auth !== null && auth.hasVerification)
    readonly property bool showsSettings: isReady && navigation !== null
                                          && !navigation.showsWorkspace && settingsView !== null
    readonly property bool drawerOpen: navigation !== null && navigation.drawerName !== ""
    readonly property alias titlebar: titlebar
    readonly property alias rootView: rootView
    readonly property alias updateConfirmation: updateConfirmation
    // The update badge's opening key, held down: the question waits for its release.
    readonly property bool openingKeyHeld: titlebar.updateBadge !== null
                                           && titlebar.updateBadge.openingKey !== 0

    // Nothing while an e-mail verification is pending.
    function openPage(page) {
        if (navigation && !(auth && auth.hasVerification))
            navigation.openPage(page)
    }

    // Leaving the ready state brings the navigation back to the bare workspace.
    onIsReadyChanged: if (!isReady && navigation) navigation.resetRoute()

    Rectangle {
        anchors.fill: parent
        color: IceColor.canvas
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        DesktopTitlebar {
            id: titlebar
            Layout.fillWidth: true
            showsAccountControls: root.isReady && root.settingsView !== null
            initial: root.auth ? root.auth.profileInitial : ""
            update: root.update
            enabled: !root.drawerOpen
            onOpenSettings: root.openPage("general")
            onOpenAccountSettings: root.openPage("account")
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            RootView {
                id: rootView
                anchors.fill: parent
                app: root.app
                auth: root.auth
                account: root.account
                ready: root.workspace
                opacity: root.showsSettings ? 0 : 1
                enabled: !root.showsSettings
                Accessible.ignored: root.showsSettings
            }

            Loader {
                objectName: "settingsLayer"
                anchors.fill: parent
                active: root.showsSettings
                sourceComponent: root.settingsView
                // The workspace behind it lost the focus; Tab starts in the settings.
                onLoaded: item.forceActiveFocus()
            }
        }
    }

    IceConfirmDialog {
        id: updateConfirmation
        anchors.fill: parent
        title: Texts.tr("desktop.update.confirm.title")
        message: Texts.tr("desktop.update.confirm.message")
        cancel: Texts.tr("common.cancel")
        confirm: Texts.tr("desktop.update.confirm.install")
        confirmIsDestructive: false
        returnConfirms: true
        keyboardSafeCancel: false
        cancelIdentifier: AccessibilityIDs.desktop.updateConfirmCancel
        confirmIdentifier: AccessibilityIDs.desktop.updateConfirmInstall
        // Every way of closing it answers the model.
        onIsPresentedChanged: if (!isPresented && root.update && root.update.isConfirmingInstall) root.update.isConfirmingInstall = false
        onConfirmed: if (root.update) root.update.confirmInstallNow()
    }
    Binding {
        target: updateConfirmation
        property: "isPresented"
        value: root.update !== null && root.update.isConfirmingInstall && !root.openingKeyHeld
    }
}
