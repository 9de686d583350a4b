import QtQuick
import QtQuick.Templates as T
import QuorDesign
import QuorFeatures.App
import QuorFeatures.Workspace

// The title bar's capsule that announces a ready update; a click, Space or Return installs it,
// or asks first while a session is under way. While the question shows, its keys are left to it.
T.AbstractButton {
    id: control

    required property AppUpdateModel update
    // The key that opened the question, until it is released (its repeats must not answer it).
    property int openingKey: 0

    readonly property bool hovering: hoverHandler.hovered

    leftPadding: 11
    rightPadding: 11
    topPadding: 5
    bottomPadding: 5
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.Button
    Accessible.name: Texts.tr("desktop.update.badge")
    AccessibilityID.id: AccessibilityIDs.desktop.updateBadge

    onClicked: update.badgeTapped()

    function keyPressed(event) {
        if (event.key !== Qt.Key_Space && event.key !== Qt.Key_Return && event.key !== Qt.Key_Enter)
            return
        if (update.isConfirmingInstall) {
            event.accepted = false
            return
        }
        event.accepted = true
        if (event.isAutoRepeat)
            return
        // Held before the tap, so the question it may open waits for the key's release.
        openingKey = event.key
        update.badgeTapped()
        if (update.isConfirmingInstall)
            update.noteOpeningKey(event.key)
        else
            openingKey = 0
    }
    // The template button would click on Space itself; the keys are handled here instead.
    Keys.onPressed: (event) => keyPressed(event)
    Keys.onReleased: (event) => {
        if (event.isAutoRepeat || event.key !== openingKey)
            return
        openingKey = 0
        update.keyReleased(event.key)
        event.accepted = true
    }

    HoverHandler {
        id: hoverHandler
        cursorShape: Qt.PointingHandCursor
    }

    background: Rectangle {
        objectName: "capsule"
        radius: height / 2
        color: control.hovering ? IceColor.accentTint : IceColor.avatar
        border.width: 1
        border.color: control.hovering ? IceColor.accent : IceColor.badgeAppliedBorder

        Rectangle {
            objectName: "badgeFocusRing"
            anchors.fill: parent
            anchors.margins: -3
            radius: height / 2
            color: "transparent"
            border.width: 3
            border.color: IceColor.accent
            visible: control.visualFocus
            Accessible.ignored: true
        }
    }

    contentItem: Row {
        id: row
        spacing: 4
        IceSymbol {
            anchors.verticalCenter: parent.verticalCenter
            name: "arrow.down"
            size: 11
            color: IceColor.brandText
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: Texts.tr("desktop.update.badge")
            textFormat: Text.PlainText
            font: IceTextStyle.meta
            color: IceColor.brandText
            maximumLineCount: 1
        }
    }
}
