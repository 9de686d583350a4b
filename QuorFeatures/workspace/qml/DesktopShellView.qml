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
    // A dialog, sheet or drawer is open: nothing outside it takes a click or a key meanwhile.
    readonly property bool modalOpen: IceFocusTrap.modalOpen
    readonly property alias titlebar: titlebar
    readonly property alias rootView: rootView
    // What shows under the title bar: the settings or the root view's screen.
    readonly property Item screen: showsSettings ? settingsLayer : rootView
    // Null until the update model first asks.
    readonly property alias updateConfirmation: updateConfirmationLoader.item
    // What the first frame does not show, named by their files; the window compiles them once
    // that frame is drawn.
    readonly property url updateConfirmationUrl: Qt.resolvedUrl("DesktopUpdateConfirmation.qml")
    readonly property var laterUrls: rootView.screenUrls.concat(titlebar.partUrls,
                                                                [updateConfirmationUrl])
    // The update badge's opening key, held down: the question waits for its release.
    readonly property bool openingKeyHeld: titlebar.updateBadge !== null
                                           && titlebar.updateBadge.openingKey !== 0

    // Nothing while an e-mail verification is pending.
    function openPage(page) {
        if (navigation && !(auth && auth.hasVerification))
            navigation.openPage(page)
    }

    // Leaving the ready state brings the navigation back to the bare workspace, and so does coming
    // back to it: a page asked for meanwhile (the settings command works signed out too) is not
    // what the next sign-in opens on.
    onIsReadyChanged: if (navigation) navigation.resetRoute()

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
            enabled: !root.drawerOpen && !root.modalOpen
            onOpenSettings: root.openPage("general")
            onOpenAccountSettings: root.openPage("account")
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            // A screen that goes (signing in or out) leaves the keys to the next one's first control.
            IceFocusSuccessor.next: root.screen

            RootView {
                id: rootView
                anchors.fill: parent
                app: root.app
                auth: root.auth
                account: root.account
                ready: root.workspace
                // Hidden, not only drawn transparent: a screen reader hears none of it.
                visible: !root.showsSettings
            }

            Loader {
                id: settingsLayer
                objectName: "settingsLayer"
                anchors.fill: parent
                active: root.showsSettings
                sourceComponent: root.settingsView
                // The workspace behind it lost the focus; Tab starts in the settings.
                onLoaded: item.forceActiveFocus()
            }
        }
    }

    // The update question, loaded the first time the update model asks it and kept, so that it
    // closes as it opened.
    Loader {
        id: updateConfirmationLoader
        anchors.fill: parent
        z: 1000
        active: root.updateConfirmationAsked
        Component.onCompleted: setSource(root.updateConfirmationUrl, { shell: root })
    }
    property bool updateConfirmationAsked: update !== null && update.isConfirmingInstall
    Connections {
        target: root.update
        function onIsConfirmingInstallChanged() {
            if (root.update.isConfirmingInstall)
                root.updateConfirmationAsked = true
        }
    }
}
