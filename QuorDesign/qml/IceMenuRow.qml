import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import QuorDesign

// One tappable row of a menu card: an icon tile, a title over a subtitle, and a chevron.
T.AbstractButton {
    id: control

    property string systemImage
    property string title
    property string subtitle
    property string accessibilityIdentifier

    Layout.fillWidth: true
    AccessibilityID.id: accessibilityIdentifier
    implicitWidth: content.implicitWidth + 30
    implicitHeight: Math.max(IceMetrics.minimumHitTarget, content.implicitHeight + 36)
    padding: 0
    focusPolicy: Qt.TabFocus
    Accessible.role: Accessible.Button
    Accessible.name: title
    Accessible.description: subtitle
    IcePressable.returnKeys: true

    background: Rectangle {
        color: IceColor.surface
    }

    contentItem: Item {
        RowLayout {
            id: content
            anchors.fill: parent
            anchors.leftMargin: 15
            anchors.rightMargin: 15
            anchors.topMargin: 18
            anchors.bottomMargin: 18
            spacing: 12

            Rectangle {
                objectName: "iconTile"
                Layout.preferredWidth: 38
                Layout.preferredHeight: 38
                radius: 13
                color: IceColor.accentTint
                IceSymbol {
                    anchors.centerIn: parent
                    name: control.systemImage
                    size: 20
                    color: IceColor.accent
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 4
                Text {
                    Layout.fillWidth: true
                    text: control.title
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: IceTextStyle.bodyEmphasis
                    color: IceColor.ink
                }
                Text {
                    Layout.fillWidth: true
                    text: control.subtitle
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: IceTextStyle.small
                    color: IceColor.secondaryOnWhite
                }
            }
            IceSymbol {
                name: "chevron.right"
                size: 16
                color: IceColor.metaDot
            }
        }
        IceFocusRing {
            shown: control.visualFocus
            shapeRadius: 0
        }
    }
}
