import QtQuick
import QtQuick.Templates as T
import QuorDesign

// A button without chrome: its label is all of it, its whole rectangle takes clicks, it takes
// keyboard focus with Tab and acts on Space and Return, and shows a ring while focused so.
T.AbstractButton {
    id: button

    focusPolicy: Qt.TabFocus
    padding: 0
    background: Item {}
    Accessible.role: Accessible.Button
    IcePressable.returnKeys: true

    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Space) {
            event.accepted = true
            if (!event.isAutoRepeat)
                button.clicked()
        }
    }
    Keys.onReleased: (event) => {
        if (event.key === Qt.Key_Space)
            event.accepted = true
    }

    Rectangle {
        objectName: "focusRing"
        visible: button.visualFocus
        anchors.fill: parent
        anchors.margins: -2
        radius: 6
        color: "transparent"
        border.width: 2
        border.color: IceColor.accent
        Accessible.ignored: true
    }
}
