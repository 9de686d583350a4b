import QtQuick
import QtQuick.Templates as T
import QuorDesign

// The large round microphone button of the live screens: off, starting or on, with a ripple of
// rings around the disc when asked (one still ring when motion is reduced). Only the disc's
// circle takes taps; the rings are drawn beyond the frame and take no room.
T.AbstractButton {
    id: control

    // "off", "starting" or "on".
    property string phase: "off"
    property bool showsRipple: false
    property string accessibilityLabel
    property bool reduceMotion: PhoneDesignRules.reduceMotion
    // Seconds since the reference date; moved by the timeline while the rings animate.
    property real rippleTime: 0

    readonly property real diameter: PhoneDesignRules.micDiameter
    readonly property bool animates: showsRipple && !reduceMotion && visible

    implicitWidth: diameter
    implicitHeight: diameter
    padding: 0
    focusPolicy: Qt.TabFocus
    Accessible.role: Accessible.Button
    Accessible.name: accessibilityLabel
    IcePressable.returnKeys: true

    containmentMask: QtObject {
        function contains(point: point): bool {
            const r = control.diameter / 2
            const dx = point.x - control.width / 2
            const dy = point.y - control.height / 2
            return dx * dx + dy * dy <= r * r
        }
    }

    FrameAnimation {
        running: control.animates
        onTriggered: control.rippleTime = PhoneDesignRules.referenceSeconds(Date.now())
    }

    contentItem: Item {
        Item {
            objectName: "ripple"
            anchors.fill: parent
            visible: control.showsRipple

            Rectangle {
                objectName: "stillRing"
                visible: control.reduceMotion
                anchors.centerIn: parent
                width: control.diameter
                height: control.diameter
                radius: width / 2
                color: "transparent"
                border.width: 1.5
                border.color: IceColor.ripple
                scale: 1.22
                opacity: 0.4
            }

            Repeater {
                model: control.animates ? PhoneDesignRules.rippleRings : 0
                Rectangle {
                    required property int index
                    objectName: "ring"
                    anchors.centerIn: parent
                    width: control.diameter
                    height: control.diameter
                    radius: width / 2
                    color: "transparent"
                    border.width: 1.5
                    border.color: IceColor.ripple
                    scale: PhoneDesignRules.ringScale(control.rippleTime, index)
                    opacity: PhoneDesignRules.ringOpacity(control.rippleTime, index)
                }
            }
        }

        IceShadowBox {
            anchors.fill: disc
            cornerRadius: disc.radius
            shadow: control.phase === "on"
                ? {"color": IceColor.withOpacity(IceColor.accent, 0.15), "radius": 15, "offsetY": 5}
                : {"color": Qt.rgba(36 / 255, 71 / 255, 97 / 255, 0.04), "radius": 9, "offsetY": 3}
        }

        Rectangle {
            id: disc
            objectName: "disc"
            anchors.centerIn: parent
            width: control.diameter
            height: control.diameter
            radius: width / 2
            color: control.phase === "on" ? IceColor.accent : IceColor.micIdle
            border.width: 1
            border.color: control.phase === "on" ? IceColor.accent : IceColor.line
        }

        IceSymbol {
            objectName: "glyph"
            anchors.centerIn: disc
            visible: control.phase !== "starting"
            name: control.phase === "on" ? "mic.fill" : "mic.slash"
            size: 25
            color: control.phase === "on" ? IceColor.surface : IceColor.muted
        }

        IceSpinner {
            objectName: "spinner"
            anchors.centerIn: disc
            visible: control.phase === "starting"
            color: IceColor.muted
        }

        IceFocusRing {
            target: disc
            shown: control.visualFocus
            shapeRadius: disc.radius
        }
    }

    background: Item {}
}
