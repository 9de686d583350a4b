import QtQuick
import QtQuick.Templates as T
import QuorDesign
import QuorFeatures.App

// One conversation of the chat list: a wide open button with the title and a meta line (time,
// the answering chip while a reply streams in, a warning sign when the chat is unsaved), and a
// small delete button at the trailing end. Tinted and marked while open, outlined while open or
// hovered, ringed while either button has keyboard focus. The row knows only what the list
// hands it.
Item {
    id: root

    // The conversation's summary; the row reads `title`.
    property var chat: ({})
    property bool isOpen: false
    property bool isAnswering: false
    property bool isUnsaved: false
    // The relative time of the last update (AssistantChatRowText.timeText).
    property string time

    signal open()
    signal deleteChat()

    readonly property string title: chat && chat.title !== undefined ? String(chat.title) : ""
    readonly property bool isHovering: hover.hovered
    readonly property bool openHasFocus: openButton.visualFocus
    readonly property bool deleteHasFocus: deleteButton.visualFocus
    readonly property alias openButton: openButton
    readonly property alias deleteButton: deleteButton
    readonly property real shapeRadius: 13

    implicitWidth: 240
    implicitHeight: Math.max(56, content.implicitHeight)

    // Space and Return act on a focused button and go no further.
    component RowButton: T.AbstractButton {
        id: button
        focusPolicy: Qt.TabFocus
        padding: 0
        background: Item {}
        Accessible.role: Accessible.Button
        IcePressable.returnKeys: true
        Keys.onPressed: (event) => {
            if (event.key === Qt.Key_Space) {
                event.accepted = true
                if (!event.isAutoRepeat)
                    button.clicked()
            }
        }
        Keys.onReleased: (event) => {
            if (event.key === Qt.Key_Space)
                event.accepted = true
        }
    }

    HoverHandler {
        id: hover
    }

    Rectangle {
        id: shape
        objectName: "rowShape"
        anchors.fill: parent
        radius: root.shapeRadius
        color: root.isOpen ? IceColor.accentTint : root.isHovering ? IceColor.surface : "transparent"
        border.width: root.isOpen || root.isHovering ? 1 : 0
        border.color: IceColor.line
    }

    Rectangle {
        objectName: "openMarker"
        visible: root.isOpen
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        width: 3
        height: 24
        radius: 1.5
        color: IceColor.accent
        Accessible.ignored: true
    }

    // A 3-point line whose middle runs 2 points outside the row.
    Rectangle {
        objectName: "focusRing"
        visible: root.openHasFocus || root.deleteHasFocus
        anchors.fill: parent
        anchors.margins: -3.5
        radius: root.shapeRadius + 3.5
        color: "transparent"
        border.width: 3
        border.color: IceColor.accent
        z: 10
        Accessible.ignored: true
    }

    Item {
        id: content
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 8
        implicitHeight: Math.max(openButton.implicitHeight, deleteButton.implicitHeight)

        RowButton {
            id: openButton
            anchors.left: parent.left
            anchors.right: deleteButton.left
            anchors.rightMargin: 4
            anchors.verticalCenter: parent.verticalCenter
            implicitHeight: implicitContentHeight
            Accessible.name: root.title + ", " + root.time
                             + (root.isAnswering ? Texts.tr("desktop.assistant.rowAnsweringLabel") : "")
                             + (root.isUnsaved ? Texts.tr("desktop.assistant.rowSaveFailedLabel") : "")
            Accessible.selectable: true
            Accessible.selected: root.isOpen
            AccessibilityID.id: AccessibilityIDs.desktop.assistantChatRow
            onClicked: root.open()

            contentItem: Column {
                spacing: 4

                Text {
                    objectName: "chatTitle"
                    width: parent.width
                    text: root.title
                    textFormat: Text.PlainText
                    font: IceTextStyle.smallEmphasis
                    color: IceColor.ink
                    maximumLineCount: 1
                    elide: Text.ElideRight
                }

                Row {
                    objectName: "metaLine"
                    spacing: 4

                    Text {
                        objectName: "chatTime"
                        anchors.verticalCenter: parent.verticalCenter
                        text: root.time
                        textFormat: Text.PlainText
                        font: IceTextStyle.dockMeta
                        color: IceColor.muted
                    }

                    Row {
                        objectName: "answeringChip"
                        visible: root.isAnswering
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 4
                        Accessible.ignored: true

                        Rectangle {
                            anchors.verticalCenter: parent.verticalCenter
                            width: 5
                            height: 5
                            radius: 2.5
                            color: IceColor.accent
                        }

                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: Texts.tr("desktop.assistant.answering")
                            textFormat: Text.PlainText
                            font: IceTextStyle.dockMeta
                            color: IceColor.brandText
                        }
                    }

                    IceSymbol {
                        objectName: "unsavedSign"
                        visible: root.isUnsaved
                        anchors.verticalCenter: parent.verticalCenter
                        name: "exclamationmark.triangle.fill"
                        size: 11
                        color: IceColor.warningText
                    }
                }
            }
        }

        RowButton {
            id: deleteButton
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            implicitWidth: 26
            implicitHeight: 26
            width: 26
            height: 26
            Accessible.name: Texts.tr("desktop.assistant.deleteChat") + ": " + root.title
            AccessibilityID.id: AccessibilityIDs.desktop.assistantChatDelete
            onClicked: root.deleteChat()

            contentItem: Item {
                IceSymbol {
                    objectName: "trashGlyph"
                    anchors.centerIn: parent
                    name: "trash"
                    size: 13
                    color: root.isHovering ? IceColor.danger : IceColor.secondaryOnWhite
                }
            }
        }
    }
}
