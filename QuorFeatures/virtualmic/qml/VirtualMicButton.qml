import QtQuick
import QtQuick.Templates as T
import QuorDesign

// The card's small labelled action: install or update (primary) and remove (danger).
T.Button {
    id: control

    property string title
    property string symbol
    // "primary" or "danger".
    property string buttonStyle: "primary"
    readonly property bool isDanger: buttonStyle === "danger"
    readonly property color foreground: isDanger ? IceColor.danger : IceColor.surface

    text: Texts.tr(title)
    leftPadding: 12
    rightPadding: 12
    topPadding: 0
    bottomPadding: 0
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: Math.max(44, implicitContentHeight)
    font: IceTextStyle.smallEmphasis
    Accessible.name: text
    IcePressable.returnKeys: true

    contentItem: Row {
        spacing: 6
        IceSymbol {
            anchors.verticalCenter: parent.verticalCenter
            name: control.symbol
            size: control.font.pixelSize
            color: control.foreground
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: control.text
            textFormat: Text.PlainText
            font: control.font
            color: control.foreground
        }
    }

    background: Rectangle {
        radius: 12
        color: control.isDanger ? IceColor.surface : IceColor.accent
        border.width: 1
        border.color: control.isDanger ? IceColor.errorBorder : "transparent"
    }

    IceFocusRing {
        shown: control.visualFocus
        shapeRadius: 12
    }
}
