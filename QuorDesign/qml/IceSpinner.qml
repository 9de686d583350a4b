import QtQuick

// The indeterminate progress indicator: a ring of fading bars that turns while visible.
Item {
    id: root

    property color color: "white"

    implicitWidth: 20
    implicitHeight: 20
    Accessible.ignored: true

    Repeater {
        model: 8
        Rectangle {
            required property int index
            x: root.width / 2 - width / 2
            y: 0
            width: Math.max(2, root.width * 0.1)
            height: root.height * 0.28
            radius: width / 2
            color: root.color
            opacity: 1 - index / 9
            transform: Rotation {
                origin.x: width / 2
                origin.y: root.height / 2
                angle: -index * 45
            }
        }
    }

    RotationAnimator on rotation {
        running: root.visible
        from: 0
        to: 360
        duration: 1000
        loops: Animation.Infinite
    }
}
