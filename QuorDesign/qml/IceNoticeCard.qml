import QtQuick
import QtQuick.Layouts
import QuorDesign

// An inline notice: a tone-coloured symbol, the message, trailing actions and an optional
// dismiss button. The card never hides itself.
IceCard {
    id: root

    // "info", "warning" or "error"
    property string tone: "info"
    property string systemImage: "info.circle"
    property string message
    property var dismissLabel: null
    // A function run by the dismiss button; the button shows only with a label as well.
    property var dismissAction: null
    default property alias actions: actionRow.data

    readonly property bool hasDismiss: dismissLabel !== null && dismissLabel !== undefined
                                       && typeof dismissAction === "function"

    radius: 24
    padding: 16
    Accessible.role: Accessible.AlertMessage
    Accessible.name: message

    contentItem: RowLayout {
        spacing: 12

        IceSymbol {
            objectName: "toneSymbol"
            Layout.alignment: Qt.AlignTop
            name: root.systemImage
            size: 18
            color: root.tone === "warning" ? IceColor.warningText
                 : root.tone === "error" ? IceColor.danger : IceColor.accent
        }

        ColumnLayout {
            Layout.alignment: Qt.AlignTop
            Layout.fillWidth: true
            spacing: 8

            Text {
                objectName: "message"
                // Leading even for right-to-left content, as the rest of the layout is.
                horizontalAlignment: Text.AlignLeft
                Layout.fillWidth: true
                text: root.message
                textFormat: Text.PlainText
                font: IceTextStyle.body
                color: IceColor.ink
                wrapMode: Text.Wrap
            }

            RowLayout {
                id: actionRow
                objectName: "actions"
                Layout.fillWidth: true
                spacing: 8
                Item { Layout.fillWidth: true }
            }
        }

        IceIconButton {
            Layout.alignment: Qt.AlignTop
            visible: root.hasDismiss
            systemImage: "xmark"
            accessibilityLabel: root.dismissLabel ?? ""
            diameter: 28
            style: "neutral"
            AccessibilityID.id: "home.note.dismiss"
            onClicked: if (root.hasDismiss) root.dismissAction()
        }
    }
}
