import QtQuick
import QtQuick.Layouts
import QuorDesign
import QuorFeatures.Live

// A compact state line: a dot, the state's text and, for some failures, one action.
RowLayout {
    id: root

    property alias session: badge.session
    readonly property alias badge: badge

    signal retry()
    signal openSettings()

    spacing: 8

    StatusBadgeModel {
        id: badge
        localizer: Texts.localizer
    }

    Rectangle {
        Layout.alignment: Qt.AlignVCenter
        width: 8
        height: 8
        radius: 4
        color: badge.dot === "accent" ? IceColor.accent
             : badge.dot === "danger" ? IceColor.danger
             : badge.dot === "warning" ? IceColor.warningText : IceColor.muted
        Accessible.ignored: true
    }
    Text {
        objectName: "badgeText"
        text: badge.text
        textFormat: Text.PlainText
        font: IceTextStyle.bodyEmphasis
        color: IceColor.ink
    }
    Item {
        Layout.fillWidth: true
        Layout.minimumWidth: 8
    }
    IceTextButton {
        objectName: "badgeAction"
        visible: badge.action !== ""
        role: "accent"
        text: badge.actionText
        Accessible.name: badge.actionText
        onClicked: badge.action === "openSettings" ? root.openSettings() : root.retry()
    }
}
