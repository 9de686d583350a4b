import QtQuick
import QuorDesign
import QuorFeatures.App

// The main window "main". Its content follows the app model's route; closing it only hides it,
// the menu-bar item keeps the application. Where no tray host runs, the same commands are in the
// window's own menu.
Window {
    id: window

    required property var app
    required property var commands
    required property var localizer
    property var subtitlePanel: null

    function tr(key) { return localizer ? localizer.text(key) : key }

    objectName: "main"
    title: tr("QuorTranslate")
    width: 1360
    height: 880
    minimumWidth: 1024
    minimumHeight: 700
    color: IceColor.canvas
    visible: false

    Shortcut {
        sequence: "Ctrl+,"
        enabled: window.commands.settingsEnabled
        onActivated: window.commands.openSettings()
    }

    // The commands' menu, loaded after the first frame: the controls it needs cost more to load
    // than the rest of the window.
    Loader {
        id: menu
        objectName: "mainMenuLoader"
        z: 1
        width: parent.width
        asynchronous: true
        Component.onCompleted: setSource("MainMenu.qml", { commands: window.commands,
                                                           localizer: window.localizer })
    }

    Item {
        id: root
        objectName: AccessibilityIDs.mac.main
        anchors.fill: parent
        anchors.topMargin: menu.item ? menu.item.height : 0
        Accessible.role: Accessible.Grouping
        Accessible.name: objectName

        // Launching: a progress indicator.
        IceSpinner {
            objectName: "launching"
            anchors.centerIn: parent
            visible: window.app.route === "launching"
            Accessible.role: Accessible.Indicator
            Accessible.name: window.tr("app.launching")
        }

        Loader {
            objectName: "blocked"
            anchors.fill: parent
            active: window.app.route === "blocked"
            sourceComponent: BlockedView {
                kind: window.app.blockKind
                payload: window.app.blockPayload
                localizer: window.localizer
            }
        }

        // signedOut, ready and pendingDeletion: the sign-in screens, the workspace and the
        // pending-deletion screen are placed here by their features.
    }
}
