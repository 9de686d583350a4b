import QtQuick
import QtQuick.Window
import QtQuick.Controls.Basic as Basic
import QuorDesign
import QuorTranslate

// The main window's menu, a button at the leading end of the title bar: the settings and update
// commands, and the menu-bar item's entries for desktops without a tray. F10 or Alt on its own
// opens it from the keyboard, on its first entry; Ctrl+Q quits from anywhere in the window.
Item {
    id: root

    required property var commands

    readonly property alias button: button
    readonly property alias menu: menu
    // While a dialog, sheet or drawer is open the menu stays shut: nothing behind it may act.
    readonly property bool modalOpen: IceFocusTrap.modalOpen

    property bool _fromKeyboard: false
    property bool _closedByAlt: false
    property Item _focusBeforeOpen: null
    property int _reasonBeforeOpen: Qt.OtherFocusReason

    // Opens the menu (or closes it when open); from the keyboard, on its first enabled entry.
    function toggle(fromKeyboard) {
        if (menu.opened || menu.visible) {
            menu.close()
            return
        }
        _fromKeyboard = fromKeyboard
        menu.open()
    }
    function _focusFirstEntry() {
        for (let i = 0; i < menu.count; ++i) {
            const item = menu.itemAt(i)
            if (item && item.enabled && item.visible && item.text !== "") {
                item.forceActiveFocus(Qt.TabFocusReason)
                return
            }
        }
    }

    objectName: "mainMenuBar"
    implicitWidth: button.implicitWidth
    implicitHeight: button.implicitHeight

    Shortcut {
        sequence: "F10"
        enabled: !menu.visible && !root.modalOpen
        onActivated: root.toggle(true)
    }
    Shortcut {
        sequence: "Ctrl+Q"
        enabled: !menu.visible && !root.modalOpen
        onActivated: root.commands.quit()
    }
    AltTapWatcher {
        id: altTap
        window: root.Window.window
        onTapped: {
            if (root._closedByAlt)
                root._closedByAlt = false
            else if (!root.modalOpen)
                root.toggle(true)
        }
        onArmedChanged: if (!armed) Qt.callLater(() => { root._closedByAlt = false })
    }

    IceIconButton {
        id: button
        objectName: "mainMenuButton"
        systemImage: "line.3.horizontal"
        accessibilityLabel: Texts.tr("menu.window")
        diameter: 28
        shape: "circle"
        style: menu.opened ? "tint" : "surface"
        Accessible.role: Accessible.ButtonMenu
        // As a menu bar, no stop of the Tab chain: F10 and Alt reach it.
        focusPolicy: Qt.NoFocus
        enabled: !root.modalOpen
        onClicked: root.toggle(false)
    }

    component Entry: Basic.MenuItem {
        id: entry
        // The keys that run the entry from the window, shown at its trailing end; none when empty.
        property string shortcutText
        leftPadding: 14
        rightPadding: 14
        font: IceTextStyle.small
        contentItem: EntryLabel {
            title: entry.text
            shortcutText: entry.shortcutText
            font: entry.font
            enabled: entry.enabled
        }
        background: Rectangle {
            implicitWidth: 220
            implicitHeight: 32
            radius: IceRadius.toolButton
            color: entry.highlighted && entry.enabled ? IceColor.accentTint : "transparent"
            IceFocusRing {
                shown: entry.visualFocus && entry.enabled
                shapeRadius: IceRadius.toolButton
            }
        }
    }

    component EntryLabel: Item {
        id: label
        property string title
        property string shortcutText
        property font font
        implicitWidth: titleText.implicitWidth
                       + (keysText.visible ? IceSpacing.xl + keysText.implicitWidth : 0)
        implicitHeight: Math.max(titleText.implicitHeight, keysText.implicitHeight)
        Text {
            id: titleText
            objectName: "entryTitle"
            anchors.left: parent.left
            anchors.right: keysText.visible ? keysText.left : parent.right
            anchors.rightMargin: keysText.visible ? IceSpacing.xl : 0
            anchors.verticalCenter: parent.verticalCenter
            text: label.title
            textFormat: Text.PlainText
            font: label.font
            color: label.enabled ? IceColor.ink : IceColor.muted
            elide: Text.ElideRight
        }
        Text {
            id: keysText
            objectName: "entryShortcut"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            visible: label.shortcutText !== ""
            text: label.shortcutText
            textFormat: Text.PlainText
            font: label.font
            color: IceColor.muted
            Accessible.ignored: true
        }
    }

    component Line: Basic.MenuSeparator {
        topPadding: 4
        bottomPadding: 4
        leftPadding: 8
        rightPadding: 8
        contentItem: Rectangle {
            implicitWidth: 200
            implicitHeight: 1
            color: IceColor.line
        }
    }

    Basic.Menu {
        id: menu
        objectName: "appMenu"
        title: Texts.tr("QuorTranslate")
        y: button.height + 2
        padding: 6
        // A press on the button closes it through the button, not twice.
        closePolicy: Basic.Popup.CloseOnEscape | Basic.Popup.CloseOnPressOutsideParent
        font: IceTextStyle.small
        onOpened: if (root._fromKeyboard) root._focusFirstEntry()
        // The open menu takes the keyboard; it goes back where it was, and as it was drawn.
        onAboutToShow: {
            const previous = root.Window.activeFocusItem
            root._focusBeforeOpen = previous
            root._reasonBeforeOpen = previous && previous.focusReason !== undefined
                                   ? previous.focusReason : Qt.OtherFocusReason
        }
        onClosed: {
            const previous = root._focusBeforeOpen
            root._focusBeforeOpen = null
            const now = root.Window.activeFocusItem
            if (previous && (!now || now === root.Window.contentItem))
                previous.forceActiveFocus(root._reasonBeforeOpen)
        }
        // Alt closes an open menu as it goes down; its release is then no tap to open it again.
        onAboutToHide: if (altTap.armed) root._closedByAlt = true

        // The window's shortcuts are off while a menu is open; these are the menu's own.
        Shortcut {
            sequence: "F10"
            enabled: menu.visible
            onActivated: menu.close()
        }
        Shortcut {
            id: settingsKeys
            sequence: "Ctrl+,"
            enabled: menu.visible && root.commands.settingsEnabled
            onActivated: {
                menu.close()
                root.commands.openSettings()
            }
        }
        Shortcut {
            id: quitKeys
            sequence: "Ctrl+Q"
            enabled: menu.visible
            onActivated: root.commands.quit()
        }

        background: Item {
            implicitWidth: 232
            implicitHeight: 44
            IceShadowBox {
                anchors.fill: parent
                shadow: IceShadow.menu
                cornerRadius: IceRadius.menuCard
            }
            Rectangle {
                objectName: "appMenuCard"
                anchors.fill: parent
                radius: IceRadius.menuCard
                color: IceColor.surface
                border.color: IceColor.line
                border.width: 1
            }
        }

        Entry {
            objectName: "settingsCommand"
            text: Texts.tr("settings.menu")
            shortcutText: settingsKeys.nativeText
            enabled: root.commands.settingsEnabled
            onTriggered: root.commands.openSettings()
        }
        Entry {
            objectName: "checkForUpdatesCommand"
            text: Texts.tr("update.menu")
            enabled: root.commands.canCheckForUpdates
            onTriggered: root.commands.checkForUpdates()
        }
        Line { visible: !root.commands.trayAvailable; height: visible ? implicitHeight : 0 }
        // The menu-bar item's entries, for desktops without a tray: its status line as a dimmed
        // entry and its separators as lines.
        Instantiator {
            active: !root.commands.trayAvailable
            model: root.commands.trayAvailable || !root.commands.menu ? []
                 : root.commands.blocked ? root.commands.menu.entries.filter(e => e.key === "menu.quit")
                 : root.commands.menu.entries
            delegate: Entry {
                id: trayEntry
                required property var modelData
                required property int index
                readonly property int trayIndex: index
                readonly property bool isSeparator: modelData.kind === "separator"
                // A line of the tray's is drawn above the entry after it: as an entry of its own
                // a screen reader would land on an entry without a name.
                readonly property bool afterLine: {
                    const entries = root.commands.menu ? root.commands.menu.entries : []
                    return index > 0 && entries[index - 1] !== undefined
                           && entries[index - 1].kind === "separator"
                }
                readonly property int lineSpace: afterLine ? 9 : 0
                objectName: "menu." + modelData.key
                text: isSeparator ? "" : modelData.title
                shortcutText: modelData.key === "menu.quit" ? quitKeys.nativeText : ""
                enabled: modelData.kind === "button" && modelData.enabled
                visible: !isSeparator
                height: isSeparator ? 0 : implicitHeight
                topInset: lineSpace
                topPadding: padding + lineSpace
                // The menu closes first and the command runs after the entry's own handling:
                // a command changes the entries, and so rebuilds this one.
                onTriggered: {
                    const action = modelData.action
                    menu.close()
                    Qt.callLater(() => root.commands.menu.trigger(action))
                }
                background: Rectangle {
                    implicitWidth: 220
                    implicitHeight: 32
                    radius: IceRadius.toolButton
                    color: trayEntry.highlighted && trayEntry.enabled ? IceColor.accentTint
                                                                      : "transparent"
                    Rectangle {
                        visible: trayEntry.afterLine
                        y: -5
                        x: 2
                        width: parent.width - 4
                        height: 1
                        color: IceColor.line
                    }
                    IceFocusRing {
                        shown: trayEntry.visualFocus && trayEntry.enabled
                        shapeRadius: IceRadius.toolButton
                    }
                }
            }
            // Created out of order while the menu loads asynchronously: each goes after the
            // entries before it.
            onObjectAdded: function(index, object) {
                let at = 3
                while (at < menu.count && menu.itemAt(at).trayIndex !== undefined
                       && menu.itemAt(at).trayIndex < index)
                    ++at
                menu.insertItem(at, object)
            }
            onObjectRemoved: function(index, object) { menu.removeItem(object) }
        }
    }
}
