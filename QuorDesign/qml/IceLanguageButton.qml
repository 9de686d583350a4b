import QtQuick
import QtQuick.Templates as T
import QuorDesign

// A field-like button naming a language, with a drop-down chevron at its trailing edge.
T.AbstractButton {
    id: control

    // Shown as it is: the language's name as the caller formats it.
    property string title
    property string accessibilityLabel

    implicitWidth: row.implicitWidth + 16
    implicitHeight: Math.max(IceMetrics.minimumHitTarget, row.implicitHeight)
    padding: 0
    focusPolicy: Qt.TabFocus
    Accessible.role: Accessible.Button
    Accessible.name: accessibilityLabel.length > 0 ? accessibilityLabel : title
    Accessible.description: title
    IcePressable.returnKeys: true

    background: Rectangle {
        radius: 12
        color: IceColor.surface
        border.width: 1
        border.color: IceColor.line
    }

    contentItem: Item {
        Row {
            id: row
            anchors.fill: parent
            anchors.leftMargin: 8
            anchors.rightMargin: 8
            spacing: 4
            Text {
                objectName: "title"
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - chevron.width - parent.spacing
                text: control.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font: IceTextStyle.smallEmphasis
                color: IceColor.ink
            }
            IceSymbol {
                id: chevron
                objectName: "chevron"
                anchors.verticalCenter: parent.verticalCenter
                name: "chevron.down"
                size: 12
                color: IceColor.muted
            }
        }
        IceFocusRing {
            shown: control.visualFocus
            shapeRadius: 12
        }
    }
}
