import QtQuick
import QtTest
import QuorFeatures.Workspace
import QuorDesign

TestCase {
    id: testCase
    name: "ContextBadge"
    when: windowShown
    visible: true
    width: 300
    height: 100

    // The views read their texts through the one Texts lookup.
    Binding { target: Texts; property: "localizer"; value: testLocalizer }

    Component {
        id: badgeComponent
        ContextBadge {
            pulse: testWorkspace.contextPulse
        }
    }

    function make(props) {
        const badge = createTemporaryObject(badgeComponent, testCase, props)
        verify(badge)
        return badge
    }

    function test_firstShownAppliedDoesNotPulse() {
        const badge = make({ isApplied: true })
        verify(!badge.pulsing)
        compare(badge.capsule.scale, 1)
        compare(badge.capsule.color, Qt.rgba(212 / 255, 235 / 255, 242 / 255, 1))
        compare(badge.Accessible.name, testLocalizer.text("desktop.badge.applied"))
    }

    function test_becomingAppliedPulsesAndGoingBackStopsAtOnce() {
        const badge = make({ isApplied: false })
        badge.isApplied = true
        verify(badge.pulsing)
        tryCompare(badge.capsule, "scale", 1.08)
        badge.isApplied = false
        compare(badge.capsule.scale, 1)
        verify(!testWorkspace.contextPulse.isPulsing)
        compare(badge.capsule.color, Qt.rgba(245 / 255, 250 / 255, 252 / 255, 1))
    }

    function test_reducedMotionNeverPulsesAndStopsARunningPulse() {
        const badge = make({ isApplied: false, reduceMotion: true })
        badge.isApplied = true
        verify(!badge.pulsing)
        compare(badge.capsule.scale, 1)
        badge.isApplied = false
        badge.reduceMotion = false
        badge.isApplied = true
        verify(badge.pulsing)
        badge.reduceMotion = true
        verify(!badge.pulsing)
        compare(badge.capsule.scale, 1)
    }
}
