import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import QuorDesign

// A tall button, filled or outlined, with a caller's text style.
T.Button {
    id: control

    // "filled" or "outline"
    property string kind: "filled"
    property font label: IceTextStyle.bodyEmphasis
    property bool isLoading: false

    readonly property bool outline: kind === "outline"
    readonly property color labelColor: outline ? IceColor.accent : IceColor.surface

    Layout.fillWidth: true
    leftPadding: 16
    rightPadding: 16
    topPadding: 0
    bottomPadding: 0
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: Math.max(IceMetrics.tallButtonHeight, implicitContentHeight + topPadding + bottomPadding)
    // A filled button shows its press in the fill, an outline one in its opacity.
    opacity: !enabled ? 0.6 : (outline && down) ? 0.75 : 1
    font: label
    // Heard as it reads; a caller that shows no text names it itself.
    Accessible.name: text
    IcePressable.returnKeys: true

    contentItem: Item {
        implicitWidth: labelText.implicitWidth
        implicitHeight: labelText.implicitHeight

        Text {
            id: labelText
            objectName: "label"
            width: parent.width
            anchors.verticalCenter: parent.verticalCenter
            text: control.text
            textFormat: Text.PlainText
            font: control.font
            color: control.labelColor
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            opacity: control.isLoading ? 0 : 1
        }

        IceSpinner {
            objectName: "spinner"
            anchors.centerIn: parent
            visible: control.isLoading
            color: control.labelColor
        }
    }

    background: Rectangle {
        radius: IceRadius.primaryButton
        color: control.outline ? IceColor.surface
             : control.down ? IceColor.accentPressed : IceColor.accent
        border.color: IceColor.micBorder
        border.width: control.outline ? 1 : 0
    }

    IceFocusRing {
        shown: control.visualFocus
        shapeRadius: IceRadius.primaryButton
    }
}
