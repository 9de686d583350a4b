import QtQuick
import QtQuick.Layouts
import QuorDesign

// One component's block in the gallery: a heading over its states.
Rectangle {
    id: section

    property string name
    property string title
    default property alias content: body.data
    property bool shown: true
    // Controls the screenshots show with keyboard focus, one picture each, and the control they
    // show with the pointer over it.
    property var focusSamples: []
    property Item hoverSample: null

    objectName: "section." + name
    visible: shown
    Layout.fillWidth: true
    implicitHeight: column.implicitHeight + 40
    color: IceColor.canvas

    ColumnLayout {
        id: column
        x: 20
        y: 20
        width: section.width - 40
        spacing: 12

        Text {
            text: section.title
            textFormat: Text.PlainText
            font: IceTextStyle.cardTitle
            color: IceColor.ink
        }

        ColumnLayout {
            id: body
            Layout.fillWidth: true
            spacing: 12
        }
    }
}
