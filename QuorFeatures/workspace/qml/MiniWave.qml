import QtQuick
import QuorDesign

// The dock's level meter: seven bars that follow the input level while live and rest at 3 points
// otherwise. Decorative, hidden from accessibility.
Item {
    id: root

    property real level: 0
    property bool isLive: false
    property bool isNarrow: false

    readonly property var peaks: [7, 24, 10, 16, 24, 10, 7]
    readonly property real clamped: Math.max(0, Math.min(1, level))

    function barHeight(i) {
        return isLive ? Math.max(3, peaks[i] * (0.5 + 0.5 * clamped)) : 3
    }

    implicitWidth: isNarrow ? 29 : 38
    implicitHeight: 26
    opacity: isLive ? 1 : 0.5
    Accessible.ignored: true

    Row {
        anchors.centerIn: parent
        spacing: root.isNarrow ? 2 : 3
        Repeater {
            model: 7
            Rectangle {
                objectName: "bar" + index
                anchors.verticalCenter: parent.verticalCenter
                width: 2
                height: root.barHeight(index)
                radius: 1
                color: IceColor.wave
            }
        }
    }
}
