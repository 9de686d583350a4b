import QtQuick
import QtQuick.Templates as T
import QuorDesign

// A compact outlined button with a symbol before its text; the whole rectangle takes clicks.
T.Button {
    id: control

    // A localisation key and a symbol name.
    required property string title
    required property string symbol

    text: Texts.tr(title)
    focusPolicy: Qt.StrongFocus
    leftPadding: 12
    rightPadding: 12
    topPadding: 0
    bottomPadding: 0
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: Math.max(44, implicitContentHeight)
    opacity: !enabled ? 0.6 : down ? 0.75 : 1
    font: IceTextStyle.smallEmphasis
    Accessible.name: text
    IcePressable.returnKeys: true

    contentItem: Row {
        spacing: 6
        IceSymbol {
            anchors.verticalCenter: parent.verticalCenter
            name: control.symbol
            size: 14
            color: IceColor.accent
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: control.text
            textFormat: Text.PlainText
            font: control.font
            color: IceColor.accent
        }
    }

    background: Rectangle {
        radius: 12
        color: IceColor.surface
        border.color: IceColor.line
        border.width: 1
    }

    IceFocusRing {
        shown: control.visualFocus
        shapeRadius: 12
    }
}
