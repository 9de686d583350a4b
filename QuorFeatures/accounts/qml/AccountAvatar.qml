import QtQuick
import QuorDesign

// The account page's square avatar: one letter, or a person symbol without one.
Rectangle {
    property string initial

    implicitWidth: 34
    implicitHeight: 34
    radius: 12
    color: IceColor.avatar
    Accessible.ignored: true

    Text {
        anchors.centerIn: parent
        visible: parent.initial.length > 0
        text: parent.initial
        textFormat: Text.PlainText
        font: IceTextStyle.smallEmphasis
        color: IceColor.avatarText
    }
    IceSymbol {
        anchors.centerIn: parent
        visible: parent.initial.length === 0
        name: "person.fill"
        size: IceTextStyle.smallEmphasis.pixelSize
        color: IceColor.avatarText
    }
}
