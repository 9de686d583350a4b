import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import QuorDesign

// The second action beside a primary one: white with a hairline border.
T.Button {
    id: control

    Layout.fillWidth: true
    leftPadding: 16
    rightPadding: 16
    topPadding: 0
    bottomPadding: 0
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: Math.max(46, implicitContentHeight + topPadding + bottomPadding)
    opacity: !enabled ? 0.6 : down ? 0.75 : 1
    font: IceTextStyle.smallEmphasis
    // Heard as it reads; a caller that shows no text names it itself.
    Accessible.name: text
    IcePressable.returnKeys: true

    contentItem: Text {
        text: control.text
        textFormat: Text.PlainText
        font: control.font
        color: IceColor.ink
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.Wrap
    }

    background: Rectangle {
        radius: IceRadius.primaryButton
        color: IceColor.surface
        border.color: IceColor.line
        border.width: 1
    }

    IceFocusRing {
        shown: control.visualFocus
        shapeRadius: IceRadius.primaryButton
    }
}
