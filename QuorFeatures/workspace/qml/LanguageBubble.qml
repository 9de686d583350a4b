import QtQuick
import QuorDesign

// One speech bubble of the welcome illustration: a language tag in a circle and a greeting.
Item {
    id: root

    property string language
    property string text
    // "english" or "vietnamese"
    property string style: "english"

    readonly property bool isEnglish: style === "english"

    implicitWidth: row.implicitWidth + 34
    // Part of the illustration, which is decoration.
    Accessible.ignored: true
    implicitHeight: row.implicitHeight + 26

    IceShadowBox {
        anchors.fill: parent
        shadow: IceShadow.card
        cornerRadius: 17
    }
    Rectangle {
        objectName: "bubbleFill"
        anchors.fill: parent
        radius: 17
        color: root.isEnglish ? IceColor.surface : IceColor.accent
        border.width: root.isEnglish ? 1 : 0
        border.color: IceColor.line
    }
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 9
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: 25
            height: 25
            radius: 12.5
            color: root.isEnglish ? IceColor.accentTint : IceColor.withOpacity(IceColor.surface, 0.15)
            Text {
                anchors.centerIn: parent
                text: root.language
                textFormat: Text.PlainText
                font: IceTextStyle.welcomeTag
                color: root.isEnglish ? IceColor.accent : IceColor.surface
                Accessible.ignored: true
            }
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: root.text
            textFormat: Text.PlainText
            font: IceTextStyle.welcomeBubble
            color: root.isEnglish ? IceColor.ink : IceColor.surface
            Accessible.ignored: true
        }
    }
}
