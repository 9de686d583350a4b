import QtQuick
import QtTest
import QuorDesign

Item {
    width: 300
    height: 300

    Component {
        id: buttonComponent
        MicButton {
            x: 100
            y: 100
            accessibilityLabel: "Microphone"
        }
    }

    TestCase {
        name: "MicButton"
        when: windowShown

        function make(props) {
            const button = createTemporaryObject(buttonComponent, parent, props || {})
            verify(button)
            return button
        }
        function rings(button) {
            let count = 0
            const ripple = findChild(button, "ripple")
            for (let i = 0; i < ripple.children.length; ++i) {
                const c = ripple.children[i]
                if (c.objectName === "ring" && c.visible) ++count
            }
            return count
        }

        function test_onlyTheDiscTakesTaps() {
            const button = make()
            const spy = createTemporaryObject(signalSpyComponent, button, {target: button, signalName: "clicked"})
            compare(button.width, 62)
            mouseClick(button, 3, 3)          // a corner of the square, outside the circle
            compare(spy.count, 0)
            mouseClick(button, 31, 31)
            compare(spy.count, 1)
            mouseClick(button, 31, 1)         // on the circle's top edge
            compare(spy.count, 2)
            mouseClick(button, -15, 31)       // where a ring is drawn, outside the frame
            compare(spy.count, 2)
        }

        function test_keyboardActivates() {
            const button = make()
            const spy = createTemporaryObject(signalSpyComponent, button, {target: button, signalName: "clicked"})
            button.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Space)
            compare(spy.count, 1)
        }

        function test_rippleFollowsItsFlagAndReducedMotion() {
            const off = make({showsRipple: false, phase: "on"})
            compare(findChild(off, "ripple").visible, false)
            const animated = make({showsRipple: true, phase: "off", reduceMotion: false})
            tryCompare(animated, "animates", true)
            compare(rings(animated), 3)
            tryVerify(() => animated.rippleTime > 700000000)
            const still = make({showsRipple: true, reduceMotion: true})
            compare(rings(still), 0)
            const ring = findChild(still, "stillRing")
            compare(ring.visible, true)
            compare(ring.scale, 1.22)
            compare(ring.opacity, 0.4)
        }

        function test_phasesDrawTheirDisc() {
            const on = make({phase: "on"})
            compare(findChild(on, "disc").color, IceColor.accent)
            compare(findChild(on, "glyph").name, "mic.fill")
            const starting = make({phase: "starting"})
            compare(findChild(starting, "spinner").visible, true)
            compare(findChild(starting, "glyph").visible, false)
            compare(findChild(starting, "disc").color, IceColor.micIdle)
        }

        function test_ringScaleRule() {
            fuzzyCompare(PhoneDesignRules.ringScale(0, 0), 0.95, 1e-9)
            fuzzyCompare(PhoneDesignRules.ringScale(0.9, 0), 1.3, 1e-9)
            fuzzyCompare(PhoneDesignRules.ringScale(0, 1), 1.18333, 1e-4)
            fuzzyCompare(PhoneDesignRules.ringScale(1.8, 0), 0.95, 1e-9)
            fuzzyCompare(PhoneDesignRules.ringOpacity(0.9, 0), 0.325, 1e-9)
        }
    }

    Component {
        id: signalSpyComponent
        SignalSpy {}
    }
}
