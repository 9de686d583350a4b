import QtQuick
import QtQuick.Templates as T
import QuorDesign

// A plain symbol button of the fast-action row: a 15-point symbol in a 36-point square that takes
// clicks over its whole area.
T.AbstractButton {
    id: control

    property string symbol
    property string accessibilityLabel

    implicitWidth: 36
    implicitHeight: 36
    padding: 0
    focusPolicy: Qt.StrongFocus
    opacity: !enabled ? 0.45 : down ? 0.6 : 1
    Accessible.role: Accessible.Button
    Accessible.name: accessibilityLabel
    IcePressable.returnKeys: true

    contentItem: Item {
        IceSymbol {
            objectName: "glyph"
            anchors.centerIn: parent
            name: control.symbol
            size: 15
            color: IceColor.secondaryOnWhite
        }
    }
    background: Rectangle {
        radius: 10
        color: control.hovered ? IceColor.surfaceSoft : "transparent"
    }

    IceFocusRing {
        shown: control.visualFocus
        shapeRadius: 10
    }
}
