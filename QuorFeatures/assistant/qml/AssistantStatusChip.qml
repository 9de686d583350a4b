import QtQuick
import QuorDesign
import QuorFeatures.App

// The capsule that marks an unfinished or stopped turn; nothing for a complete one. One element
// to accessibility, labelled with its text.
Item {
    id: root

    // A stored message status: "complete", "incomplete", "failed" or "stopped".
    property string status: "complete"

    // The chip's key; empty when there is no chip.
    readonly property string textKey: {
        switch (status) {
        case "incomplete":
        case "failed":
            return "desktop.assistant.turnUnfinished"
        case "stopped":
            return "desktop.assistant.turnStopped"
        default:
            return ""
        }
    }
    readonly property string text: textKey === "" ? ""
                                   : Texts.tr(textKey)
    readonly property bool shown: textKey !== ""
    readonly property bool neutral: status === "stopped"
    readonly property color ink: neutral ? IceColor.muted : IceColor.warningText
    readonly property color fill: neutral ? IceColor.field : IceColor.noticeWarningBackground
    readonly property color line: neutral ? IceColor.line : IceColor.noticeWarningBorder

    visible: shown
    implicitWidth: shown ? content.implicitWidth + 16 : 0
    implicitHeight: shown ? content.implicitHeight + 4 : 0

    Accessible.role: Accessible.StaticText
    Accessible.name: text
    Accessible.ignored: !shown
    AccessibilityID.id: AccessibilityIDs.desktop.assistantTurnMark

    Rectangle {
        objectName: "chipShape"
        anchors.fill: parent
        radius: height / 2
        color: root.fill
        border.width: 1
        border.color: root.line
    }

    Row {
        id: content
        x: 8
        y: 2
        spacing: 5

        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: 5
            height: 5
            radius: 2.5
            color: root.ink
            Accessible.ignored: true
        }

        Text {
            objectName: "chipText"
            anchors.verticalCenter: parent.verticalCenter
            text: root.text
            textFormat: Text.PlainText
            font: IceTextStyle.rowMeta
            color: root.ink
            Accessible.ignored: true
        }
    }
}
