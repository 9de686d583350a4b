import QtQuick
import QtQuick.Templates as T
import QuorDesign
import QuorFeatures.Assistant

// The editor's icon grid: one cell per icon of the table, as many columns of at least 38 points as
// the width allows. Choosing a cell hands its key to the owner of `selection` through `picked`;
// there is no way to choose none.
Item {
    id: root

    property string selection

    signal picked(string key)

    readonly property int columns: Math.max(1, Math.floor((width + grid.spacing) / (38 + grid.spacing)))
    readonly property real cellWidth: columns > 0 ? (width - grid.spacing * (columns - 1)) / columns : 38
    readonly property alias grid: grid

    implicitWidth: 38 * 5 + grid.spacing * 4
    implicitHeight: grid.implicitHeight

    Grid {
        id: grid
        width: root.width
        columns: root.columns
        spacing: 8

        Repeater {
            model: FastActionViewRules.icons

            T.AbstractButton {
                id: cell
                required property var modelData
                readonly property bool selected: root.selection === cell.modelData.key

                objectName: "iconCell." + cell.modelData.key
                width: root.cellWidth
                height: 38
                padding: 0
                focusPolicy: Qt.StrongFocus
                Accessible.role: Accessible.Button
                // Named by what it shows, as a person would say it, not by its stored key.
                Accessible.name: Texts.tr("desktop.ai.editor.iconOption %@",
                                          [Texts.tr(cell.modelData.nameKey)])
                Accessible.selectable: true
                Accessible.selected: cell.selected
                onClicked: if (!cell.selected) root.picked(cell.modelData.key)
                IcePressable.returnKeys: true

                contentItem: Item {
                    IceSymbol {
                        anchors.centerIn: parent
                        name: cell.modelData.symbol
                        size: 17
                        color: cell.selected ? IceColor.accent : IceColor.muted
                    }
                }
                background: Rectangle {
                    radius: 12
                    color: cell.selected ? IceColor.accentTint : IceColor.field
                    border.width: 1
                    border.color: cell.selected ? IceColor.badgeAppliedBorder : IceColor.line
                }
                IceFocusRing {
                    shown: cell.visualFocus
                    shapeRadius: 12
                }
            }
        }
    }
}
