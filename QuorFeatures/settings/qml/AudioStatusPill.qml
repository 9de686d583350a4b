import QtQuick
import QuorDesign

// A permission's state as a small capsule: a checkmark when allowed, then the state's text, in
// the tone's colours. Read out as its text alone.
Rectangle {
    id: root

    // A localisation key, and the arguments it takes.
    required property string text
    property var args: []
    // "allowed", "denied", "unknown" or "warning".
    required property string tone

    implicitWidth: row.implicitWidth + 22
    implicitHeight: row.implicitHeight + 10
    radius: height / 2
    color: tone === "allowed" ? IceColor.accentTint
         : tone === "denied" ? IceColor.withOpacity(IceColor.danger, 0.08)
         : tone === "warning" ? IceColor.noticeWarningBackground
         : IceColor.surfaceSoft
    border.width: tone === "allowed" || tone === "warning" ? 1 : 0
    border.color: tone === "warning" ? IceColor.noticeWarningBorder : IceColor.chipBorder
    Accessible.role: Accessible.StaticText
    Accessible.name: label.text

    readonly property color foreground: tone === "allowed" ? IceColor.brandText
                                      : tone === "denied" ? IceColor.danger
                                      : tone === "warning" ? IceColor.warningText
                                      : IceColor.muted

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 6
        IceSymbol {
            objectName: "pillCheckmark"
            anchors.verticalCenter: parent.verticalCenter
            visible: root.tone === "allowed"
            name: "checkmark"
            size: label.font.pixelSize
            color: root.foreground
        }
        Text {
            id: label
            objectName: "pillText"
            anchors.verticalCenter: parent.verticalCenter
            text: Texts.tr(root.text, root.args)
            textFormat: Text.PlainText
            font: IceTextStyle.meta
            color: root.foreground
        }
    }
}
