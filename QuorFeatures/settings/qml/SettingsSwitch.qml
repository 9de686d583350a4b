import QtQuick
import QtQuick.Templates as T
import QuorDesign

// The switch of a settings row: an accent track without a visible label (the row's title is
// the label, and the accessible name). Bind `checked` to the stored value and write it back in
// `onToggled`; the binding stays, so a change made elsewhere moves the switch.
T.Switch {
    id: control

    // The row's title key, read out as the switch's name.
    property string label: ""
    property string identifier: ""

    padding: 0
    implicitWidth: 40
    implicitHeight: 24
    focusPolicy: Qt.StrongFocus
    Accessible.name: label.length > 0 ? Texts.tr(label) : ""
    AccessibilityID.id: identifier

    indicator: Rectangle {
        objectName: "switchTrack"
        width: control.width
        height: control.height
        radius: height / 2
        color: control.checked ? IceColor.accent : IceColor.line
        opacity: control.enabled ? 1 : 0.5

        Rectangle {
            x: control.checked ? parent.width - width - 2 : 2
            y: 2
            width: parent.height - 4
            height: parent.height - 4
            radius: height / 2
            color: IceColor.surface
        }
    }
    contentItem: Item {}

    IceFocusRing {
        shown: control.visualFocus
        shapeRadius: control.height / 2
    }
}
