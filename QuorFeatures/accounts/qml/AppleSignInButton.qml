import QtQuick
import QtQuick.Templates as T
import QuorDesign

// The Sign in with Apple button: a black picture of our own drawing under one clickable layer
// that carries the label and the caller's identifier. Disabled while a sign-in runs.
T.Button {
    id: root

    // The picture's label text ("Sign in with Apple", "Continue with Apple", ...).
    property string labelText
    property bool isBusy: false
    property string accessibilityIdentifier
    property string accessibilityLabel

    enabled: !isBusy
    implicitWidth: 280
    implicitHeight: 46
    opacity: enabled ? 1 : 0.5
    Accessible.name: accessibilityLabel
    AccessibilityID.id: accessibilityIdentifier
    IcePressable.returnKeys: true

    background: Rectangle {
        radius: 14
        color: "black"
        border.width: root.visualFocus ? 2 : 0
        border.color: IceColor.accent
    }
    contentItem: Text {
        text: " " + root.labelText
        textFormat: Text.PlainText
        font: IceTextStyle.bodyEmphasis
        color: "white"
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        Accessible.ignored: true
    }
}
