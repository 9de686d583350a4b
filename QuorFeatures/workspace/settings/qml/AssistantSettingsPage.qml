import QtQuick
import QtQuick.Layouts
import QuorDesign
import QuorFeatures.Settings
import QuorFeatures.Workspace
import QuorFeatures.Assistant

// The assistant page: the user's fast actions in their stored order, with a switch, edit and
// delete on each, reordered by dragging a row's handle or by its move actions; adding one, the
// shared library and restoring the built-in set; and a card that leads to the context drawer. The
// page changes the list only through the model, and raises its dialogs and confirmations through
// the settings window's requests. While one is up the page takes no input.
SettingsPageScaffold {
    id: root

    required property FastActionsModel actions
    required property DesktopNavigation navigation
    // The user's own language code, and the interface language's identifier.
    required property string target
    required property string uiLanguage
    // The settings window's requests, written by this page.
    required property AssistantDialogBinding dialog
    required property AssistantConfirmationBinding confirmation

    readonly property alias addButton: addButton
    readonly property alias libraryButton: libraryButton
    readonly property alias restoreButton: restoreButton
    readonly property alias openContextButton: openContextButton
    readonly property alias listCard: listCard
    readonly property alias rowRepeater: rowRepeater
    readonly property alias enableLimitNotice: enableLimitNotice

    // A switch the model refused because as many actions as may be are on already; the notice
    // tells so until one of them goes off.
    property bool switchRefused: false
    readonly property int enabledCount: actions.actions.filter(a => a.enabled === true).length
    readonly property string enableLimitText: Texts.tr("desktop.ai.enableLimit %lld",
                                                       [FastActionViewRules.maxEnabled])

    // The row that last had the keys.
    property int keyRow: 0

    // The drag under way: the row taken and the place it would land; -1 while none.
    property int dragFrom: -1
    property int dragTo: -1
    property real dragOffset: 0

    function switchAction(action, enabled) {
        const refused = actions.switchAction(action.id, enabled) === "full"
        switchRefused = refused
        if (refused)
            Announcer.announce(enableLimitNotice, enableLimitText)
    }
    onEnabledCountChanged: if (enabledCount < FastActionViewRules.maxEnabled) switchRefused = false

    function move(from, to) {
        if (to >= 0)
            actions.moveRows([from], to)
    }
    // After a keyboard move the same control of the moved action keeps the focus.
    function moveKeepingFocus(row, from, to, landing) {
        const focused = row.toggle.activeFocus ? "toggle" : row.editButton.activeFocus ? "editButton"
                      : row.deleteButton.activeFocus ? "deleteButton" : "toggle"
        move(from, to)
        const target = rowRepeater.itemAt(landing)
        if (target)
            target[focused].forceActiveFocus(Qt.TabFocusReason)
    }
    function rowY(index) {
        if (dragFrom < 0)
            return index * 66
        if (index === dragFrom)
            return Math.max(0, Math.min((actions.count - 1) * 66, index * 66 + dragOffset))
        if (dragFrom < dragTo && index > dragFrom && index <= dragTo)
            return (index - 1) * 66
        if (dragTo < dragFrom && index >= dragTo && index < dragFrom)
            return (index + 1) * 66
        return index * 66
    }

    page: "assistant"
    title: "desktop.ai.page.title"
    description: "desktop.ai.page.description"
    enabled: !dialog.isOpen && !confirmation.isAsked

    // No dialog or confirmation outlives the page.
    Component.onDestruction: {
        dialog.clear()
        confirmation.clear()
    }

    RowLayout {
        objectName: "actionBar"
        Layout.fillWidth: true
        Layout.bottomMargin: 18
        spacing: 8

        FastActionLabelButton {
            id: addButton
            primary: true
            symbol: "plus"
            text: Texts.tr("desktop.ai.add")
            enabled: root.actions.count <= 49
            focusPolicy: Qt.StrongFocus
            AccessibilityID.id: "desktop.ai.add"
            onClicked: root.dialog.openEditor()
        }
        FastActionLabelButton {
            id: libraryButton
            symbol: "book"
            text: Texts.tr("desktop.ai.library")
            focusPolicy: Qt.StrongFocus
            AccessibilityID.id: "desktop.ai.library"
            onClicked: root.dialog.openLibrary()
        }
        FastActionLabelButton {
            id: restoreButton
            symbol: "arrow.counterclockwise"
            text: Texts.tr("desktop.ai.restore")
            focusPolicy: Qt.StrongFocus
            AccessibilityID.id: "desktop.ai.restore"
            onClicked: root.confirmation.askRestore()
        }
        Item { Layout.fillWidth: true }
    }

    IceCard {
        id: listCard
        objectName: "fastActionList"
        Layout.fillWidth: true
        Layout.bottomMargin: 18
        radius: 17
        padding: 0
        implicitHeight: 66 * root.actions.count
        // The rows are made anew as the list changes: the keys of a deleted row go to the row now
        // in its place, the last one's to the row before it, and the last action's to the add
        // button.
        IceFocusSuccessor.next: () => {
            const count = root.actions.count
            const row = count > 0 ? rowRepeater.itemAt(Math.min(root.keyRow, count - 1)) : null
            return row ? row.deleteButton : addButton
        }

        contentItem: Item {
            id: rows
            clip: true

            Repeater {
                id: rowRepeater
                // By count, so that a change of one action updates its row in place and keeps
                // the keyboard focus where it is.
                model: root.actions.count

                FastActionRow {
                    id: row
                    required property int index
                    readonly property bool isDragged: root.dragFrom === index

                    width: rows.width
                    y: root.rowY(index)
                    z: isDragged ? 2 : 1
                    action: root.actions.actions[index] ?? null
                    displayName: action ? FastActionViewRules.rowName(action, root.target, root.uiLanguage,
                                                                      Texts.localizer) : ""
                    showsDivider: index < root.actions.count - 1 && !isDragged
                    canMoveUp: FastActionViewRules.upDestination(index) >= 0
                    canMoveDown: FastActionViewRules.downDestination(index, root.actions.count) >= 0
                    onActiveFocusChanged: if (activeFocus) root.keyRow = index

                    onToggled: (enabled) => { if (action) root.switchAction(action, enabled) }
                    onEdit: if (action) root.dialog.openEditor(action)
                    onDeleteRequested: if (action) root.confirmation.askDelete(action)
                    onMoveUp: root.moveKeepingFocus(row, index, FastActionViewRules.upDestination(index), index - 1)
                    onMoveDown: root.moveKeepingFocus(row, index,
                                                      FastActionViewRules.downDestination(index, root.actions.count),
                                                      index + 1)

                    Rectangle {
                        anchors.fill: parent
                        visible: row.isDragged
                        z: -1
                        color: IceColor.surface
                        border.color: IceColor.line
                        border.width: 1
                        radius: 4
                    }

                    MouseArea {
                        objectName: "dragArea"
                        x: row.dragHandle.mapToItem(row, 0, 0).x
                        y: row.dragHandle.mapToItem(row, 0, 0).y
                        width: row.dragHandle.width
                        height: row.dragHandle.height
                        cursorShape: pressed ? Qt.ClosedHandCursor : Qt.OpenHandCursor
                        preventStealing: true
                        property real startY: 0
                        onPressed: (mouse) => {
                            startY = mapToItem(rows, mouse.x, mouse.y).y
                            root.dragOffset = 0
                            root.dragFrom = row.index
                            root.dragTo = row.index
                        }
                        onPositionChanged: (mouse) => {
                            if (root.dragFrom < 0)
                                return
                            root.dragOffset = mapToItem(rows, mouse.x, mouse.y).y - startY
                            const slot = Math.round((root.dragFrom * 66 + root.dragOffset) / 66)
                            root.dragTo = Math.max(0, Math.min(root.actions.count - 1, slot))
                        }
                        onReleased: {
                            const from = root.dragFrom
                            const to = root.dragTo
                            root.dragFrom = -1
                            root.dragTo = -1
                            root.dragOffset = 0
                            if (from >= 0)
                                root.move(from, FastActionViewRules.dragDestination(from, to))
                        }
                        onCanceled: {
                            root.dragFrom = -1
                            root.dragTo = -1
                            root.dragOffset = 0
                        }
                    }
                }
            }
        }
    }

    // Below the list, so that no row moves when it shows.
    IceNoticeCard {
        id: enableLimitNotice
        objectName: "enableLimitNotice"
        Layout.fillWidth: true
        Layout.bottomMargin: 18
        visible: root.switchRefused
        tone: "info"
        systemImage: "info.circle"
        message: root.enableLimitText
    }

    Rectangle {
        objectName: "contextCard"
        Layout.fillWidth: true
        Layout.bottomMargin: 18
        implicitHeight: contextRow.implicitHeight + 32
        radius: 17
        color: IceColor.surfaceSoft
        border.color: IceColor.line
        border.width: 1

        RowLayout {
            id: contextRow
            anchors.fill: parent
            anchors.topMargin: 16
            anchors.bottomMargin: 16
            anchors.leftMargin: 20
            anchors.rightMargin: 20
            spacing: 14

            IceSymbol {
                Layout.alignment: Qt.AlignVCenter
                name: "slider.horizontal.3"
                size: 20
                color: IceColor.accent
            }
            ColumnLayout {
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignVCenter
                spacing: 3
                Text {
                    Layout.fillWidth: true
                    text: Texts.tr("desktop.ai.context.title")
                    textFormat: Text.PlainText
                    font: IceTextStyle.smallEmphasis
                    color: IceColor.ink
                    wrapMode: Text.Wrap
                }
                Text {
                    Layout.fillWidth: true
                    text: Texts.tr("desktop.ai.context.body")
                    textFormat: Text.PlainText
                    font: IceTextStyle.small
                    color: IceColor.muted
                    wrapMode: Text.Wrap
                }
            }
            FastActionLabelButton {
                id: openContextButton
                Layout.alignment: Qt.AlignVCenter
                symbol: "arrow.right"
                text: Texts.tr("desktop.ai.context.open")
                focusPolicy: Qt.StrongFocus
                AccessibilityID.id: "desktop.ai.openContext"
                onClicked: root.navigation.backToSessionOpening("context")
            }
        }
    }
}
