import QtQuick
import QtQuick.Controls.Basic

// The main window's menu: the settings and update commands, and the menu-bar item's entries for
// desktops without a tray.
MenuBar {
    id: bar

    required property var commands
    required property var localizer

    function tr(key) { return localizer ? localizer.text(key) : key }

    objectName: "mainMenuBar"
    Menu {
        id: appMenu
        objectName: "appMenu"
        title: bar.tr("QuorTranslate")
        MenuItem {
            objectName: "settingsCommand"
            text: bar.tr("settings.menu")
            enabled: bar.commands.settingsEnabled
            onTriggered: bar.commands.openSettings()
        }
        MenuItem {
            objectName: "checkForUpdatesCommand"
            text: bar.tr("update.menu")
            enabled: bar.commands.canCheckForUpdates
            onTriggered: bar.commands.checkForUpdates()
        }
        MenuSeparator { visible: !bar.commands.trayAvailable }
        // The menu-bar item's entries, for desktops without a tray.
        Instantiator {
            active: !bar.commands.trayAvailable
            model: bar.commands.trayAvailable ? [] : bar.commands.menu.entries
            delegate: MenuItem {
                required property var modelData
                objectName: "menu." + modelData.key
                visible: modelData.kind !== "separator"
                height: visible ? implicitHeight : 0
                text: modelData.title
                enabled: modelData.kind === "button" && modelData.enabled
                onTriggered: bar.commands.menu.trigger(modelData.action)
            }
            onObjectAdded: function(index, object) { appMenu.insertItem(3 + index, object) }
            onObjectRemoved: function(index, object) { appMenu.removeItem(object) }
        }
    }
}
