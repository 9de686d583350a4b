import QtQuick
import QtQuick.Layouts
import QuorDesign

// A tinted card with an icon, a title, a hint and a trailing view, usually a button.
Rectangle {
    id: root

    // A symbol name and two localisation keys.
    required property string icon
    required property string title
    required property string hint
    default property alias trailing: trailingSlot.data

    Layout.fillWidth: true
    Layout.bottomMargin: 18
    implicitHeight: content.implicitHeight + 36
    radius: IceRadius.settingsCard
    color: IceColor.accentTint
    border.color: IceColor.line
    border.width: 1

    RowLayout {
        id: content
        anchors.fill: parent
        anchors.leftMargin: 22
        anchors.rightMargin: 22
        anchors.topMargin: 18
        anchors.bottomMargin: 18
        spacing: 15

        IceSymbol {
            Layout.alignment: Qt.AlignVCenter
            name: root.icon
            size: 24
            color: IceColor.accent
        }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            spacing: 4
            Text {
                objectName: "helpTitle"
                Layout.fillWidth: true
                text: Texts.tr(root.title)
                textFormat: Text.PlainText
                font: IceTextStyle.smallEmphasis
                color: IceColor.ink
                wrapMode: Text.Wrap
            }
            Text {
                objectName: "helpHint"
                Layout.fillWidth: true
                text: Texts.tr(root.hint)
                textFormat: Text.PlainText
                font: IceTextStyle.small
                color: IceColor.muted
                wrapMode: Text.Wrap
            }
        }
        RowLayout {
            id: trailingSlot
            // At least 16 px from the texts.
            Layout.leftMargin: 1
            Layout.alignment: Qt.AlignVCenter
            spacing: 8
        }
    }
}
