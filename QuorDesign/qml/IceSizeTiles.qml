import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import QuorDesign

// A row of equal tiles, each showing "Aa" at its own size over its label. Options are
// {value, label, sampleSize, accessibilityIdentifier}; choosing a tile sets `selection`.
RowLayout {
    id: root

    property var options: []
    property var selection

    spacing: 8

    Repeater {
        model: root.options

        T.AbstractButton {
            id: tile

            required property var modelData
            required property int index
            readonly property bool selected: IceSizeTilesRules.isSelected(modelData.value, root.selection)

            Layout.fillWidth: true
            Layout.preferredWidth: 1
            implicitHeight: Math.max(70, implicitContentHeight + topPadding + bottomPadding)
            padding: 6
            Accessible.role: Accessible.Button
            Accessible.name: modelData.label
            Accessible.selected: selected
            AccessibilityID.id: modelData.accessibilityIdentifier ?? ""
            onClicked: root.selection = modelData.value
            IcePressable.returnKeys: true

            contentItem: ColumnLayout {
                spacing: 6

                Text {
                    objectName: "sample"
                    Layout.alignment: Qt.AlignHCenter
                    text: "Aa"
                    textFormat: Text.PlainText
                    // The sample keeps its own size whatever the user's text size.
                    font.family: IceTextStyle.body.family
                    font.pixelSize: Math.max(1, Math.round(tile.modelData.sampleSize))
                    font.weight: Font.DemiBold
                    color: IceColor.ink
                }

                Text {
                    objectName: "tileLabel"
                    Layout.alignment: Qt.AlignHCenter
                    text: tile.modelData.label
                    textFormat: Text.PlainText
                    font: IceTextStyle.small
                    color: tile.selected ? IceColor.brandText : IceColor.secondaryOnWhite
                }
            }

            background: Rectangle {
                radius: IceRadius.field
                color: tile.selected ? IceColor.accentTint : IceColor.surface
                border.width: 1
                border.color: tile.selected ? IceColor.accent : IceColor.line
            }

            IceFocusRing {
                shown: tile.visualFocus
                shapeRadius: IceRadius.field
            }
        }
    }
}
