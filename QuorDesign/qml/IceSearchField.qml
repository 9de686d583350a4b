import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import QuorDesign

// The query box above a pick list; filtering is the list's business.
Rectangle {
    id: root

    property alias text: input.text
    property string prompt
    readonly property alias input: input

    Layout.fillWidth: true
    implicitWidth: row.implicitWidth + 26
    implicitHeight: Math.max(IceMetrics.minimumHitTarget, row.implicitHeight)
    radius: IceRadius.field
    color: IceColor.field
    border.color: IceColor.line
    border.width: 1

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 13
        anchors.rightMargin: 13
        spacing: 8

        IceSymbol {
            name: "magnifyingglass"
            size: 16
            color: IceColor.fieldIcon
        }

        T.TextField {
            id: input
            objectName: "searchInput"
            Layout.fillWidth: true
            padding: 0
            implicitWidth: Math.max(implicitBackgroundWidth, placeholder.implicitWidth)
            implicitHeight: Math.max(contentHeight, placeholder.implicitHeight)
            font: IceTextStyle.body
            color: IceColor.ink
            placeholderText: root.prompt
            placeholderTextColor: IceColor.secondaryOnWhite
            selectByMouse: true
            selectionColor: IceColor.withOpacity(IceColor.accent, 0.25)
            selectedTextColor: IceColor.ink
            verticalAlignment: TextInput.AlignVCenter
            Accessible.name: root.prompt

            Text {
                id: placeholder
                objectName: "prompt"
                anchors.fill: parent
                text: input.placeholderText
                textFormat: Text.PlainText
                font: input.font
                color: input.placeholderTextColor
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideRight
                visible: input.length === 0 && !input.preeditText
            }
        }
    }

    // A text field takes the keyboard from a click too; either way it shows where typing goes.
    IceFocusRing {
        shown: input.activeFocus
        shapeRadius: root.radius
    }
}
