import QtQuick
import QuorDesign
import QuorFeatures.App

// Says whether a recognition context is applied to the running session: muted when not, a soft
// glow when it is, and one short pulse when it becomes applied (never under reduced motion).
// It only displays.
Item {
    id: root

    property bool isApplied: false
    property var localizer: null
    // The pulse's timing (a ContextBadgePulse); without one the badge does not pulse.
    property var pulse: null
    property bool reduceMotion: false

    property bool _shownValue: isApplied
    readonly property bool pulsing: isApplied && pulse !== null && pulse.isPulsing

    function tr(key) { return localizer ? localizer.text(key) : key }

    implicitWidth: capsule.width
    implicitHeight: capsule.height
    Accessible.role: Accessible.StaticText
    Accessible.name: tr(isApplied ? "desktop.badge.applied" : "desktop.badge.notApplied")
    AccessibilityID.id: AccessibilityIDs.desktop.badge

    onIsAppliedChanged: {
        if (pulse)
            pulse.appliedChanged(_shownValue, isApplied, reduceMotion)
        _shownValue = isApplied
    }
    onReduceMotionChanged: if (reduceMotion && pulse) pulse.stopPulse()
    Component.onDestruction: if (pulse) pulse.stopPulse()

    Rectangle {
        id: capsule
        objectName: "capsule"
        anchors.centerIn: parent
        width: row.implicitWidth + 14
        height: Math.max(14, row.implicitHeight + 2)
        radius: height / 2
        color: root.isApplied ? IceColor.badgeAppliedBackground : IceColor.surfaceSoft
        border.width: 1
        border.color: root.isApplied ? IceColor.badgeAppliedBorder : IceColor.line
        scale: root.pulsing ? 1.08 : 1
        Behavior on scale {
            NumberAnimation { duration: root.pulsing ? 160 : 240; easing.type: root.pulsing ? Easing.OutQuad : Easing.InOutQuad }
        }

        Rectangle {
            objectName: "glow"
            anchors.fill: parent
            anchors.margins: -2
            radius: height / 2
            color: "transparent"
            border.width: 2
            border.color: IceColor.accent
            opacity: root.isApplied ? 0.55 : 0
            Accessible.ignored: true
        }

        Row {
            id: row
            anchors.centerIn: parent
            spacing: 4
            IceSymbol {
                anchors.verticalCenter: parent.verticalCenter
                name: "sparkles"
                size: 11
                color: label.color
            }
            Text {
                id: label
                anchors.verticalCenter: parent.verticalCenter
                text: "AI context"
                textFormat: Text.PlainText
                font: IceTextStyle.metaSmall
                color: root.isApplied ? IceColor.brandText : IceColor.muted
            }
        }
    }
}
