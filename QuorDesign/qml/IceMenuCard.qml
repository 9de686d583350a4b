import QtQuick
import QtQuick.Layouts
import QuorDesign

// A rounded card of menu rows: each row paints its own white, so the 1-point gaps between them
// show the soft line colour behind as hairlines.
Item {
    id: root

    default property alias rows: column.data

    implicitWidth: column.implicitWidth
    implicitHeight: column.implicitHeight

    IceShadowBox {
        anchors.fill: parent
        shadow: IceShadow.card
        cornerRadius: IceRadius.menuCard
    }

    Rectangle {
        id: clip
        anchors.fill: parent
        radius: IceRadius.menuCard
        color: IceColor.lineSoft
        clip: true
        layer.enabled: true
        layer.smooth: true

        ColumnLayout {
            id: column
            width: parent.width
            spacing: 1
        }
    }
}
