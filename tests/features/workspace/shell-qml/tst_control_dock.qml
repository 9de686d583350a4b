import QtQuick
import QtTest
import QuorFeatures.Workspace
import QuorDesign

TestCase {
    id: testCase
    name: "ControlDock"
    when: windowShown
    visible: true
    width: 1200
    height: 300

    // The views read their texts through the one Texts lookup.
    Binding { target: Texts; property: "localizer"; value: testLocalizer }

    Component {
        id: dockComponent
        ControlDock {
            property var performed: []
            width: 1000
            subtitlesAvailable: true
            microphone: testMicrophone
            onPerform: (action) => performed.push(action)
        }
    }

    function make(presentation, extra) {
        const dock = createTemporaryObject(dockComponent, testCase,
                                           Object.assign({ presentation: presentation }, extra || {}))
        verify(dock)
        return dock
    }

    function find(item, name) {
        const found = findChild(item, name)
        verify(found, name)
        return found
    }

    function test_tabWalksTheButtonsInOrderWithTheTogglesInTheMiddle() {
        const dock = make(testSetup.dockView("live", true, false, true))
        const order = ["desktop.dock.share", "desktop.dock.subtitles", "desktop.dock.microphone",
                       "desktop.dock.pause", "desktop.dock.stop"]
        find(dock, order[0]).forceActiveFocus(Qt.TabFocusReason)
        for (let i = 1; i < order.length; ++i) {
            keyClick(Qt.Key_Tab)
            const button = find(dock, order[i])
            verify(button.activeFocus, order[i])
            // The focus shows.
            compare(findChild(button, "focusRing").opacity, 1, order[i])
        }
        keyClick(Qt.Key_Backtab)
        verify(find(dock, "desktop.dock.pause").activeFocus)
    }

    function test_keysAndClicksPerformTheButtonsAction() {
        const dock = make(testSetup.dockView("failed", true, true, false))
        const retry = find(dock, "desktop.dock.retry")
        compare(retry.text, testLocalizer.text("desktop.action.retry"))
        mouseClick(retry)
        const newSession = find(dock, "desktop.dock.newSession")
        newSession.forceActiveFocus(Qt.TabFocusReason)
        compare(findChild(newSession, "focusRing").opacity, 1)
        keyClick(Qt.Key_Space)
        keyClick(Qt.Key_Return)
        compare(dock.performed, ["retry", "newSession", "newSession"])
    }

    // The share model of a live session: its button waits for the server's session, then shows
    // whether a code is being shared.
    function test_theShareButtonFollowsTheShareModel() {
        testSetup.setSession("live", false)
        testSetup.setShareBuilt(false)
        const share = testShare
        const dock = make(testSetup.dockView("live", true, false, true), { share: share })
        const button = find(dock, "desktop.dock.share")
        compare(dock.shareButton(), button)
        verify(!button.enabled)
        compare(button.help, testLocalizer.text("desktop.share.help"))
        testSetup.setShareBuilt(true)
        verify(share.buttonEnabled)
        verify(button.enabled)
        compare(button.help, null)
        // Inert under a sheet, it still has a session to share.
        dock.enabled = false
        verify(!button.enabled)
        compare(button.help, null)
        dock.enabled = true
        compare(button.role, "plain")
        share.open()
        tryCompare(share, "phase", "ready")
        share.isSheetPresented = false
        verify(share.buttonSharing)
        compare(button.role, "active")
        mouseClick(button)
        compare(dock.performed, ["share"])
        testSetup.setShareBuilt(false)
        testSetup.setSession("idle", false)
    }

    function test_statesDrawTheirButtonsStatusAndSecondLine() {
        const connecting = make(testSetup.dockView("connecting", false, false, false))
        verify(!findChild(connecting, "desktop.dock.share"))
        verify(!findChild(connecting, "desktop.dock.start"))
        verify(find(connecting, "desktop.dock.stop").enabled)
        const status = find(connecting, "desktop.dock.status")
        compare(status.text, testLocalizer.text("desktop.dock.connecting"))
        compare(status.color, Qt.rgba(138 / 255, 90 / 255, 0, 1))
        verify(!find(connecting, "dockSecondLine").visible)

        const blocked = make(testSetup.dockView("idle", false, false, false))
        verify(!find(blocked, "desktop.dock.start").enabled)
        const hint = find(blocked, "dockSecondLine")
        verify(hint.visible)
        compare(hint.text, testLocalizer.text("desktop.dock.hint.blocked"))

        const failed = make(testSetup.dockView("failed", false, true, false))
        compare(find(failed, "desktop.dock.status").color, Qt.rgba(180 / 255, 35 / 255, 44 / 255, 1))
    }

    function test_withoutAPresenterTheSubtitlesToggleIsOffAndDisabled() {
        const dock = make(testSetup.dockView("idle", false, true, false), { subtitlesAvailable: false })
        const toggle = find(dock, "desktop.dock.subtitles")
        verify(!toggle.enabled)
        compare(toggle.role, "plain")
        compare(toggle.isOn, false)
        compare(toggle.opacity, 0.6)
    }

    function test_absentModelsLeaveTheirTogglesOut() {
        const dock = make(testSetup.dockView("idle", false, true, false), { microphone: null })
        verify(!find(dock, "desktop.dock.microphone").visible)
        verify(!findChild(dock, "desktop.dock.interpreter"))
    }

    function test_theMeterFollowsTheLevelOnlyWhileLive() {
        const dock = make(testSetup.dockView("live", false, false, false), { isLive: true, level: 2 })
        const peaks = [7, 24, 10, 16, 24, 10, 7]
        for (let i = 0; i < 7; ++i)
            compare(find(dock, "bar" + i).height, peaks[i])
        dock.level = -1
        compare(find(dock, "bar1").height, 12)
        compare(find(dock, "bar0").height, 3.5)
        dock.isLive = false
        for (let i = 0; i < 7; ++i)
            compare(find(dock, "bar" + i).height, 3)
    }

    function test_narrowDockTightensIconButtons() {
        const dock = make(testSetup.dockView("live", false, false, false), { isNarrow: true })
        compare(find(dock, "desktop.dock.pause").width, 36)
        dock.isNarrow = false
        compare(find(dock, "desktop.dock.pause").width, 40)
    }

    function test_hoverFillsOnlyEnabledIconButtons() {
        const dock = make(testSetup.dockView("live", false, false, false))
        const pause = find(dock, "desktop.dock.pause")
        const face = findChild(pause, "face")
        compare(face.color, Qt.rgba(245 / 255, 250 / 255, 252 / 255, 1))
        mouseMove(pause, pause.width / 2, pause.height / 2)
        tryCompare(face, "color", Qt.rgba(231 / 255, 245 / 255, 248 / 255, 1))
        const subtitles = find(dock, "desktop.dock.subtitles")
        subtitles.enabled = false
        mouseMove(subtitles, subtitles.width / 2, subtitles.height / 2)
        wait(50)
        compare(findChild(subtitles, "face").color, Qt.rgba(1, 1, 1, 1))
    }

    function test_theKeyboardFocusStaysInTheDockWhenItsButtonGoes() {
        const dock = make(testSetup.dockView("live", false, false, false))
        find(dock, "desktop.dock.pause").forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Space)
        compare(dock.performed, ["pause"])
        dock.presentation = testSetup.dockView("paused", false, false, false)
        tryVerify(() => find(dock, "desktop.dock.resume").activeFocus)
        dock.presentation = testSetup.dockView("stopping", false, false, false)
        tryVerify(() => find(dock, "desktop.dock.subtitles").activeFocus)
    }

    // Stop goes through "stopping", which has no button to take the keyboard; it waits on the
    // subtitles toggle for New session, unless the user moved it on meanwhile.
    function test_afterStopTheKeyboardGoesToNewSession() {
        const dock = make(testSetup.dockView("live", true, true, false))
        find(dock, "desktop.dock.stop").forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Space)
        compare(dock.performed, ["stop"])
        dock.presentation = testSetup.dockView("stopping", true, true, false)
        tryVerify(() => find(dock, "desktop.dock.subtitles").activeFocus)
        dock.presentation = testSetup.dockView("ended", true, true, false)
        tryVerify(() => find(dock, "desktop.dock.newSession").activeFocus)
        verify(find(dock, "desktop.dock.newSession").visualFocus)

        dock.presentation = testSetup.dockView("live", true, true, false)
        find(dock, "desktop.dock.stop").forceActiveFocus(Qt.TabFocusReason)
        dock.presentation = testSetup.dockView("stopping", true, true, false)
        tryVerify(() => find(dock, "desktop.dock.subtitles").activeFocus)
        find(dock, "desktop.dock.microphone").forceActiveFocus(Qt.TabFocusReason)
        dock.presentation = testSetup.dockView("ended", true, true, false)
        wait(20)
        verify(find(dock, "desktop.dock.microphone").activeFocus, "the user's own move stands")
    }

    // A held Return or Enter clicks a dock button once: its repeats toggle nothing more. A screen
    // reader's Press acts as a click does.
    function test_aHeldKeyTogglesOnce_data() {
        return [{ tag: "Return", key: Qt.Key_Return }, { tag: "Enter", key: Qt.Key_Enter }]
    }

    function test_aHeldKeyTogglesOnce(data) {
        const dock = make(testSetup.dockView("live", true, false, true))
        const toggle = find(dock, "desktop.dock.subtitles")
        let toggles = 0
        dock.toggleSubtitles.connect(() => ++toggles)
        toggle.forceActiveFocus(Qt.TabFocusReason)
        verify(testSetup.pressKey(toggle, data.key, false))
        for (let i = 0; i < 5; ++i)
            verify(testSetup.pressKey(toggle, data.key, true), "repeat " + i)
        keyRelease(data.key)
        compare(toggles, 1)
    }

    function test_screenReaderPressesTheButtons() {
        const dock = make(testSetup.dockView("live", true, false, true))
        let toggles = 0
        dock.toggleSubtitles.connect(() => ++toggles)
        verify(testSetup.act(find(dock, "desktop.dock.subtitles"), "Press"))
        compare(toggles, 1)
        verify(testSetup.act(find(dock, "desktop.dock.pause"), "Press"))
        compare(dock.performed, ["pause"])
    }
}
