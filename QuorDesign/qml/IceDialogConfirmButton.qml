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
    // A focused button follows Return and Enter as it does Space, before any dialog's default.
    Keys.onReturnPressed: (event) => { if (!event.isAutoRepeat) control.clicked() }
    Keys.onEnterPressed: (event) => { if (!event.isAutoRepeat) control.clicked() }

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
