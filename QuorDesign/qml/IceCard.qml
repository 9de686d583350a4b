import QtQuick
import QtQuick.Templates as T
import QuorDesign

// A white card with a hairline edge and the card shadow around its content, inset by `padding`.
T.Pane {
    id: control

    property real radius: IceRadius.card

    padding: 16
    implicitWidth: contentWidth + leftPadding + rightPadding
    implicitHeight: contentHeight + topPadding + bottomPadding

    background: Item {
        IceShadowBox {
            anchors.fill: parent
            shadow: IceShadow.card
            cornerRadius: control.radius
        }
        Rectangle {
            objectName: "cardFill"
            anchors.fill: parent
            radius: control.radius
            color: IceColor.surface
            border.color: IceColor.surface
            border.width: 1
        }
    }
}
