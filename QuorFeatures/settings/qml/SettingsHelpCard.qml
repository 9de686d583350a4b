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
    implicitWidth: 22 + symbol.width + 15 + texts.implicitWidth + 16 + trailingSlot.implicitWidth + 22
    implicitHeight: Math.max(texts.implicitHeight, trailingSlot.implicitHeight, symbol.height) + 36
    radius: IceRadius.settingsCard
    color: IceColor.accentTint
    border.color: IceColor.line
    border.width: 1

    // Anchored, as a settings row is, so the trailing view stays centred while the hint wraps.
    IceSymbol {
        id: symbol
        anchors.left: parent.left
        anchors.leftMargin: 22
        anchors.verticalCenter: parent.verticalCenter
        name: root.icon
        size: 24
        color: IceColor.accent
    }
    ColumnLayout {
        id: texts
        anchors.left: symbol.right
        anchors.leftMargin: 15
        anchors.right: trailingSlot.left
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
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
    Row {
        id: trailingSlot
        anchors.right: parent.right
        anchors.rightMargin: 22
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
    }
}
