import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import QuorDesign

// The confirm button of the confirmation dialog; no disabled or hover look of its own.
T.Button {
    id: control

    property bool isDestructive: false

    Layout.fillWidth: true
    leftPadding: 12
    rightPadding: 12
    topPadding: 0
    bottomPadding: 0
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: Math.max(IceMetrics.minimumHitTarget, implicitContentHeight)
    font: IceTextStyle.bodyEmphasis
    // Heard as it reads; a caller that shows no text names it itself.
    Accessible.name: text
    IcePressable.returnKeys: true

    contentItem: Text {
        text: control.text
        textFormat: Text.PlainText
        font: control.font
        color: IceColor.surface
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.Wrap
    }

    background: Rectangle {
        radius: IceRadius.smallButton
        color: control.isDestructive ? IceColor.danger
             : control.down ? IceColor.accentPressed : IceColor.accent
    }

    IceFocusRing {
        shown: control.visualFocus
        shapeRadius: IceRadius.smallButton
    }
}
