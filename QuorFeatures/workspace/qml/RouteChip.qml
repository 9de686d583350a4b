import QtQuick
import QuorDesign
import QuorFeatures.App

// Says that the user's translated speech is being spoken into the virtual microphone.
Rectangle {
    id: root

    implicitWidth: row.implicitWidth + 22
    implicitHeight: row.implicitHeight + 8
    radius: height / 2
    color: IceColor.accentTint
    border.width: 1
    border.color: IceColor.chipBorder
    Accessible.role: Accessible.StaticText
    Accessible.name: Texts.tr("desktop.interpreter.routeChip")
    AccessibilityID.id: AccessibilityIDs.desktop.dockRouteChip

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 6
        IceSymbol {
            anchors.verticalCenter: parent.verticalCenter
            name: "mic.fill"
            size: 11
            color: IceColor.brandText
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: Texts.tr("desktop.interpreter.routeChip")
            textFormat: Text.PlainText
            font: IceTextStyle.meta
            color: IceColor.brandText
            maximumLineCount: 1
        }
    }
}
