import QtQuick
import QtQuick.Templates as T
import QuorDesign

// The pill that brings a transcript scrolled away back to its newest line.
T.AbstractButton {
    id: control

    text: Texts.tr("desktop.jumpToLatest")
    implicitWidth: row.implicitWidth + 28
    implicitHeight: Math.max(36, row.implicitHeight)
    padding: 0
    focusPolicy: Qt.TabFocus
    Accessible.role: Accessible.Button
    Accessible.name: text
    AccessibilityID.id: "desktop.jumpToLatest"
    IcePressable.returnKeys: true

    contentItem: Item {}
    background: Item {
        IceShadowBox {
            anchors.fill: parent
            shadow: IceShadow.card
            cornerRadius: height / 2
        }
        Rectangle {
            id: face
            anchors.fill: parent
            radius: height / 2
            color: IceColor.surface
            border.width: 1
            border.color: IceColor.line
        }
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 6
            IceSymbol {
                anchors.verticalCenter: parent.verticalCenter
                name: "arrow.down.circle"
                size: 13
                color: IceColor.accent
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: control.text
                textFormat: Text.PlainText
                font: IceTextStyle.dockButton
                color: IceColor.accent
            }
        }
        IceFocusRing {
            target: face
            shown: control.visualFocus
            shapeRadius: face.radius
        }
    }
}
