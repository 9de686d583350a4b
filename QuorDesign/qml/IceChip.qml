import QtQuick
import QuorDesign

// A small capsule label; "tint" on light backgrounds, "onDark" over dark ones.
Rectangle {
    id: chip

    property string text
    property string style: "tint"
    readonly property bool onDark: style === "onDark"

    implicitWidth: label.implicitWidth + 22
    implicitHeight: label.implicitHeight + 10
    radius: height / 2
    color: onDark ? IceColor.withOpacity(IceColor.subtitleBox, 0.6) : IceColor.accentTint
    border.width: 1
    border.color: onDark ? IceColor.withOpacity(IceColor.surface, 0.3) : IceColor.chipBorder
    Accessible.role: Accessible.StaticText
    Accessible.name: text

    Text {
        id: label
        anchors.centerIn: parent
        text: chip.text
        textFormat: Text.PlainText
        font: IceTextStyle.meta
        color: chip.onDark ? IceColor.surface : IceColor.brandText
    }
}
