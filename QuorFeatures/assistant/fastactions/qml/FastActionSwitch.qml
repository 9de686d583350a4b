import QtQuick
import QtQuick.Templates as T
import QuorDesign

// The on/off switch of a fast action, tinted with the accent colour; its label is hidden, the
// accessible name says what it switches. It shows `checked` as given: a toggle only reports.
T.Switch {
    id: control

    property bool on: false
    signal switched(bool value)

    checked: on
    padding: 0
    implicitWidth: 40
    implicitHeight: 24
    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.CheckBox
    Accessible.checkable: true
    Accessible.checked: on

    // The model decides; the switch goes back to the value it was given.
    onToggled: {
        const wanted = checked
        checked = Qt.binding(() => control.on)
        control.switched(wanted)
    }

    contentItem: Item {}
    indicator: Rectangle {
        objectName: "track"
        width: 40
        height: 24
        radius: 12
        color: control.on ? IceColor.accent : IceColor.line
        Rectangle {
            objectName: "knob"
            x: control.on ? parent.width - width - 2 : 2
            y: 2
            width: 20
            height: 20
            radius: 10
            color: IceColor.surface
        }
    }

    IceFocusRing {
        shown: control.visualFocus
        shapeRadius: 12
    }
}
