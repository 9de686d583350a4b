import QtQuick
import QtQuick.Layouts
import QuorDesign

// A card of rows with an optional heading; consecutive sections stand 18 px apart.
IceCard {
    id: root

    // A localisation key; empty for none.
    property string title: ""
    default property alias rows: rowColumn.data

    Layout.fillWidth: true
    Layout.bottomMargin: 18
    radius: IceRadius.settingsCard
    padding: 0
    leftPadding: 22
    rightPadding: 22

    contentItem: ColumnLayout {
        id: rowColumn
        spacing: 0

        Text {
            objectName: "sectionTitle"
            Layout.fillWidth: true
            Layout.topMargin: 15
            Layout.bottomMargin: 15
            visible: root.title.length > 0
            text: root.title.length > 0 ? Texts.tr(root.title) : ""
            textFormat: Text.PlainText
            font: IceTextStyle.smallEmphasis
            color: IceColor.ink
            wrapMode: Text.Wrap
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
    }
}
