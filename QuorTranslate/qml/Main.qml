import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QuorDesign
import QuorFeatures.App

// The main window "main". Its content follows the app model's route; closing it only hides it,
// the menu-bar item keeps the application. Where no tray host runs, the same commands are in the
// window's own menu.
ApplicationWindow {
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

    menuBar: MenuBar {
        objectName: "mainMenuBar"
        Menu {
            id: appMenu
            objectName: "appMenu"
            title: window.tr("QuorTranslate")
            MenuItem {
                objectName: "settingsCommand"
                text: window.tr("settings.menu")
                enabled: window.commands.settingsEnabled
                onTriggered: window.commands.openSettings()
            }
            MenuItem {
                objectName: "checkForUpdatesCommand"
                text: window.tr("update.menu")
                enabled: window.commands.canCheckForUpdates
                onTriggered: window.commands.checkForUpdates()
            }
            MenuSeparator { visible: !window.commands.trayAvailable }
            // The menu-bar item's entries, for desktops without a tray.
            Instantiator {
                active: !window.commands.trayAvailable
                model: window.commands.trayAvailable ? [] : window.commands.menu.entries
                delegate: MenuItem {
                    required property var modelData
                    objectName: "menu." + modelData.key
                    visible: modelData.kind !== "separator"
                    height: visible ? implicitHeight : 0
                    text: modelData.title
                    enabled: modelData.kind === "button" && modelData.enabled
                    onTriggered: window.commands.menu.trigger(modelData.action)
                }
                onObjectAdded: function(index, object) { appMenu.insertItem(3 + index, object) }
                onObjectRemoved: function(index, object) { appMenu.removeItem(object) }
            }
        }
    }

    Item {
        id: root
        objectName: AccessibilityIDs.mac.main
        anchors.fill: parent
        Accessible.role: Accessible.Grouping
        Accessible.name: objectName

        // Launching: a progress indicator.
        BusyIndicator {
            objectName: "launching"
            anchors.centerIn: parent
            visible: window.app.route === "launching"
            running: visible
            Accessible.name: window.tr("app.launching")
        }

        BlockedView {
            objectName: "blocked"
            anchors.fill: parent
            visible: window.app.route === "blocked"
            kind: window.app.blockKind
            payload: window.app.blockPayload
            localizer: window.localizer
        }

        // signedOut, ready and pendingDeletion: the sign-in screens, the workspace and the
        // pending-deletion screen are placed here by their features.
    }
}
