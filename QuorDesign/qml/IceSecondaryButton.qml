import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import QuorDesign

// Cancel and secondary actions in dialogs and sheets.
T.Button {
    id: control

    Layout.fillWidth: true
    leftPadding: 12
    rightPadding: 12
    topPadding: 0
    bottomPadding: 0
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: Math.max(IceMetrics.minimumHitTarget, implicitContentHeight + topPadding + bottomPadding)
    opacity: !enabled ? 0.6 : down ? 0.75 : 1
    font: IceTextStyle.bodyEmphasis
    // A focused button follows Return and Enter as it does Space, before any dialog's default.
    Keys.onReturnPressed: (event) => { if (!event.isAutoRepeat) control.clicked() }
    Keys.onEnterPressed: (event) => { if (!event.isAutoRepeat) control.clicked() }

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
        radius: IceRadius.smallButton
        color: IceColor.canvas
        border.color: IceColor.line
        border.width: 1
    }

    IceFocusRing {
        shown: control.visualFocus
        shapeRadius: IceRadius.smallButton
    }
}
