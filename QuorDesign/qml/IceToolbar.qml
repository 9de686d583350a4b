import QtQuick
import QtQuick.Layouts
import QuorDesign

// A screen header: a back button (or an empty 44-point slot), the title centred, and an empty
// slot of the same width at the trailing edge so the title stays centred.
Item {
    id: root

    property string title
    property string titleIdentifier
    // Both present: a back button is shown.
    property string backLabel
    property string backIdentifier

    readonly property bool hasBack: backLabel.length > 0 && backIdentifier.length > 0

    signal back()

    implicitWidth: row.implicitWidth
    implicitHeight: row.implicitHeight

    RowLayout {
        id: row
        anchors.fill: parent
        spacing: 12

        Item {
            Layout.preferredWidth: 44
            Layout.preferredHeight: 44
            IceIconButton {
                AccessibilityID.id: root.backIdentifier
                visible: root.hasBack
                anchors.centerIn: parent
                systemImage: "arrow.left"
                accessibilityLabel: root.backLabel
                diameter: 36
                shape: "rounded"
                cornerRadius: 12
                style: "surface"
                onClicked: root.back()
            }
        }

        Text {
            AccessibilityID.id: root.titleIdentifier
            Layout.fillWidth: true
            text: root.title
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            font: IceTextStyle.screenTitle
            color: IceColor.ink
            Accessible.role: Accessible.Heading
            Accessible.name: root.title
        }

        Item {
            Layout.preferredWidth: 44
            Layout.preferredHeight: 36
            Accessible.ignored: true
        }
    }
}
