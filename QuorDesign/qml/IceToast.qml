import QtQuick
import QuorDesign

// A short message at the bottom of the view it fills, gone after IceToastTiming.visible. It never
// takes clicks. Setting `message` shows it (a different text restarts the time); null hides it.
Item {
    id: root

    property var message: null
    property string accessibilityIdentifier
    property real bottomInset: 0

    readonly property bool showing: message !== null && message !== undefined
    readonly property alias toast: toast
    property bool _appeared: false
    // The text the timer runs for: setting the same text again is no change.
    property var _timedMessage: null

    enabled: false

    // Reads `message` itself: a change handler may run before `showing` is re-evaluated.
    function restart() {
        timer.stop()
        if (message !== null && message !== undefined) {
            timer.interval = IceToastTiming.visible
            timer.start()
        }
    }

    onMessageChanged: {
        if (message === _timedMessage)
            return
        _timedMessage = message
        restart()
        if (timer.running && _appeared)
            IceAnnouncer.layoutChanged(toast)
    }
    Component.onCompleted: {
        _appeared = true
        _timedMessage = message
        restart()
    }

    Timer {
        id: timer
        repeat: false
        onTriggered: root.message = null
    }

    Rectangle {
        id: toast
        objectName: "toast"
        visible: root.showing
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: root.bottomInset + 24
        width: label.width + 30
        height: label.height + 20
        radius: 12
        color: IceColor.surface
        border.color: IceColor.accentTint
        border.width: 1
        Accessible.role: Accessible.AlertMessage
        Accessible.name: root.showing ? root.message : ""
        AccessibilityID.id: root.accessibilityIdentifier

        IceShadowBox {
            anchors.fill: parent
            z: -1
            shadow: IceShadow.card
            cornerRadius: 12
        }

        Text {
            id: label
            x: 15
            y: 10
            width: Math.min(implicitWidth, Math.max(0, root.width - 30))
            text: root.showing ? root.message : ""
            textFormat: Text.PlainText
            font: IceTextStyle.smallEmphasis
            color: IceColor.ink
            wrapMode: Text.Wrap
        }
    }
}
