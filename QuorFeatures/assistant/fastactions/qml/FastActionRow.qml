import QtQuick
import QtQuick.Layouts
import QuorDesign
import QuorFeatures.Assistant

// One fast action on the assistant settings page: drag handle, icon tile, the name shown for it
// with the placeholder hint under it, its switch, and edit and delete buttons. The row decides
// nothing: every control reports to the page. Moving up and down is offered to assistive
// technology (and Alt+Up, Alt+Down from the keyboard) only where the page allows it.
FocusScope {
    id: root

    // {id, icon, name, prompt, enabled, libraryId}, as FastActionsModel.actions gives it.
    required property var action
    required property string displayName
    property bool showsDivider: false
    property bool canMoveUp: false
    property bool canMoveDown: false

    signal toggled(bool enabled)
    signal edit()
    signal deleteRequested()
    signal moveUp()
    signal moveDown()

    readonly property alias dragHandle: handle
    readonly property alias toggle: toggle
    readonly property alias editButton: editButton
    readonly property alias deleteButton: deleteButton
    // What the row offers to assistive technology, in this order.
    readonly property var moveActions: (canMoveUp ? ["desktop.ai.moveUp"] : [])
                                       .concat(canMoveDown ? ["desktop.ai.moveDown"] : [])

    implicitHeight: 66
    height: 66
    AccessibilityID.id: "desktop.ai.row"
    Accessible.role: Accessible.Grouping
    Accessible.name: FastActionViewRules.rowAccessibleName(displayName)
    Accessible.onScrollUpAction: if (root.canMoveUp) root.moveUp()
    Accessible.onScrollDownAction: if (root.canMoveDown) root.moveDown()

    Keys.onPressed: (event) => {
        if (!(event.modifiers & Qt.AltModifier))
            return
        if (event.key === Qt.Key_Up && root.canMoveUp) {
            event.accepted = true
            root.moveUp()
        } else if (event.key === Qt.Key_Down && root.canMoveDown) {
            event.accepted = true
            root.moveDown()
        }
    }

    RowLayout {
        anchors.fill: parent
        anchors.topMargin: 14
        anchors.bottomMargin: 14
        anchors.leftMargin: 14
        anchors.rightMargin: 14
        spacing: 14

        Item {
            id: handle
            objectName: "dragHandle"
            Layout.preferredWidth: 26
            Layout.preferredHeight: 30
            Accessible.role: Accessible.StaticText
            Accessible.name: Texts.tr("desktop.ai.drag")
            IceSymbol {
                anchors.centerIn: parent
                name: "circle.grid.3x3.fill"
                size: 12
                color: IceColor.metaDot
            }
        }

        Rectangle {
            objectName: "iconTile"
            Layout.preferredWidth: 38
            Layout.preferredHeight: 38
            radius: 13
            color: IceColor.accentTint
            border.color: IceColor.line
            border.width: 1
            Accessible.ignored: true
            IceSymbol {
                objectName: "iconSymbol"
                anchors.centerIn: parent
                name: FastActionViewRules.symbol(root.action ? root.action.icon : "")
                size: 17
                color: IceColor.accent
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            spacing: 3
            Text {
                objectName: "rowName"
                Layout.fillWidth: true
                text: root.displayName
                textFormat: Text.PlainText
                font: IceTextStyle.smallEmphasis
                color: IceColor.ink
                maximumLineCount: 1
                elide: Text.ElideRight
            }
            Text {
                objectName: "rowHint"
                Layout.fillWidth: true
                text: Texts.tr("desktop.ai.tokenHint")
                textFormat: Text.PlainText
                font: IceTextStyle.small
                color: IceColor.muted
                maximumLineCount: 1
                elide: Text.ElideRight
            }
        }

        FastActionSwitch {
            id: toggle
            Layout.alignment: Qt.AlignVCenter
            on: root.action ? root.action.enabled === true : false
            AccessibilityID.id: "desktop.ai.toggle"
            Accessible.name: Texts.tr("desktop.ai.enable %@", [root.displayName])
            onSwitched: (value) => root.toggled(value)
        }

        FastActionSymbolButton {
            id: editButton
            Layout.alignment: Qt.AlignVCenter
            symbol: "pencil"
            accessibilityLabel: Texts.tr("desktop.ai.editAction %@", [root.displayName])
            AccessibilityID.id: "desktop.ai.edit"
            onClicked: root.edit()
        }

        FastActionSymbolButton {
            id: deleteButton
            Layout.alignment: Qt.AlignVCenter
            symbol: "trash"
            accessibilityLabel: Texts.tr("desktop.ai.deleteAction %@", [root.displayName])
            AccessibilityID.id: "desktop.ai.delete"
            onClicked: root.deleteRequested()
        }
    }

    Rectangle {
        objectName: "rowDivider"
        visible: root.showsDivider
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 1
        color: IceColor.lineSoft
        Accessible.ignored: true
    }
}
