import QtQuick
import QuorDesign
import QuorFeatures.App
import QuorFeatures.Workspace

// Says whether a recognition context is applied to the running session: muted when not, a soft
// glow when it is, and one short pulse when it becomes applied (never under reduced motion).
// It only displays.
Item {
    id: root

    property bool isApplied: false
    // The pulse's timing (a ContextBadgePulse); without one the badge does not pulse.
    property ContextBadgePulse pulse: null
    property bool reduceMotion: false

    // The value last seen, so a change knows where it came from; the value the badge is first
    // shown with is no change.
    property bool _shownValue: false
    property bool _shown: false
    readonly property bool pulsing: isApplied && pulse !== null && pulse.isPulsing
    readonly property alias capsule: capsule

    implicitWidth: capsule.width
    implicitHeight: capsule.height
    Accessible.role: Accessible.StaticText
    Accessible.name: Texts.tr(isApplied ? "desktop.badge.applied" : "desktop.badge.notApplied")
    // The capsule's words are drawn as they are in every language; a reader hears them too.
    Accessible.description: label.text
    AccessibilityID.id: AccessibilityIDs.desktop.badge

    Component.onCompleted: {
        _shownValue = isApplied
        _shown = true
    }
    onIsAppliedChanged: {
        if (!_shown)
            return
        if (pulse)
            pulse.appliedChanged(_shownValue, isApplied, reduceMotion)
        _shownValue = isApplied
    }
    onReduceMotionChanged: if (reduceMotion && pulse) pulse.stopPulse()
    Component.onDestruction: if (pulse) pulse.stopPulse()

    // Up quickly, back slowly; a pulse that is cut short (the context went, reduced motion came
    // on) snaps back at once.
    onPulsingChanged: {
        grow.stop()
        settle.stop()
        if (pulsing)
            grow.start()
        else if (isApplied && !reduceMotion)
            settle.start()
        else
            capsule.scale = 1
    }
    NumberAnimation {
        id: grow
        target: capsule
        property: "scale"
        to: 1.08
        duration: 160
        easing.type: Easing.OutQuad
    }
    NumberAnimation {
        id: settle
        target: capsule
        property: "scale"
        to: 1
        duration: 240
        easing.type: Easing.InOutQuad
    }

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

        // The soft shadow of an applied context, under the capsule.
        IceShadowBox {
            z: -1
            anchors.fill: parent
            visible: root.isApplied
            cornerRadius: height / 2
            shadow: ({ color: IceColor.withOpacity(IceColor.accent, 0.3), radius: 7, offsetY: 0 })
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
