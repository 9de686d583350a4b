import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import QuorDesign

// The main action of a screen or dialog. Loading hides the label in place, so the button keeps
// its size; it does not disable the button.
T.Button {
    id: control

    property bool isLoading: false
    property bool isDestructive: false

    Layout.fillWidth: true
    leftPadding: 16
    rightPadding: 16
    topPadding: 0
    bottomPadding: 0
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: Math.max(48, implicitContentHeight + topPadding + bottomPadding)
    opacity: enabled ? 1 : 0.6
    font: IceTextStyle.bodyEmphasis
    // Heard as it reads; a caller that shows no text names it itself.
    Accessible.name: text
    IcePressable.returnKeys: true

    contentItem: Item {
        implicitWidth: label.implicitWidth
        implicitHeight: label.implicitHeight

        Text {
            id: label
            objectName: "label"
            width: parent.width
            anchors.verticalCenter: parent.verticalCenter
            text: control.text
            textFormat: Text.PlainText
            font: control.font
            color: IceColor.surface
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            opacity: control.isLoading ? 0 : 1
        }

        IceSpinner {
            objectName: "spinner"
            anchors.centerIn: parent
            visible: control.isLoading
            color: IceColor.surface
        }
    }

    background: Rectangle {
        radius: IceRadius.primaryButton
        color: control.isDestructive ? IceColor.danger
             : control.down ? IceColor.accentPressed : IceColor.accent
    }

    IceFocusRing {
        shown: control.visualFocus
        shapeRadius: IceRadius.primaryButton
    }
}
