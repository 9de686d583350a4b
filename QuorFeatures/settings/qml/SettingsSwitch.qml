import QtQuick
import QtQuick.Templates as T
import QuorDesign

// The switch of a settings row: no visible label (the row's title is the label), tinted with
// the accent, named for screen readers by the row's title.
T.Switch {
    id: control

    // The localisation key of the row's title.
    required property string title

    focusPolicy: Qt.StrongFocus
    implicitWidth: 38
    implicitHeight: 22
    padding: 0
    Accessible.name: Texts.tr(title)

    indicator: Rectangle {
        implicitWidth: 38
        implicitHeight: 22
        radius: 11
        color: control.checked ? IceColor.accent : IceColor.syncOff
        opacity: control.enabled ? 1 : 0.6
        Rectangle {
            x: control.checked ? parent.width - width - 2 : 2
            anchors.verticalCenter: parent.verticalCenter
            width: 18
            height: 18
            radius: 9
            color: IceColor.surface
        }
        IceFocusRing {
            shown: control.visualFocus
            shapeRadius: 11
        }
    }
}
