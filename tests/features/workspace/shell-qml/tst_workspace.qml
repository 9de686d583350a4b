import QtQuick
import QtTest
import QuorFeatures.Workspace
import QuorDesign

TestCase {
    id: testCase
    name: "WorkspaceView"
    when: windowShown
    visible: true
    width: 1400
    height: 800

    // The views read their texts through the one Texts lookup.
    Binding { target: Texts; property: "localizer"; value: testLocalizer }

    Component {
        id: viewComponent
        WorkspaceView {
            height: 800
            workspace: testWorkspace
            navigation: testNavigation
        }
    }

    function init() {
        testNavigation.resetRoute()
        testSetup.setMicrophoneDenied(false)
        testSetup.setSession("idle", false)
    }

    function make(width) {
        const view = createTemporaryObject(viewComponent, testCase, { width: width || 1360 })
        verify(view)
        return view
    }

    function find(item, name) {
        const found = findChild(item, name)
        verify(found, name)
        return found
    }

    function test_1150IsNarrowAnd1151IsNot() {
        const view = make(1150)
        verify(view.isNarrow)
        verify(view.dock.isNarrow)
        view.width = 1151
        verify(!view.isNarrow)
        verify(!view.dock.isNarrow)
    }

    function test_welcomeWhileRestingWithNothingSaid() {
        const view = make()
        const cases = [
            { state: "idle", segment: false, welcome: true, paused: false },
            { state: "stopping", segment: false, welcome: true, paused: false },
            { state: "connecting", segment: false, welcome: false, paused: false },
            { state: "paused", segment: false, welcome: false, paused: true },
            { state: "interrupted", segment: false, welcome: false, paused: false },
            { state: "ended", segment: true, welcome: false, paused: false },
        ]
        for (const c of cases) {
            testSetup.setSession(c.state, c.segment)
            compare(find(view, "welcome").visible, c.welcome, c.state)
            compare(find(view, "conversation").active, !c.welcome, c.state)
            compare(find(view, "desktop.pausedNotice").visible, c.paused, c.state)
            compare(find(view, "noticeStack").visible, c.paused, c.state)
        }
    }

    function test_permissionRowsShowOnceAsBannerOrCard() {
        const view = make()
        testSetup.setMicrophoneDenied(true)
        verify(find(view, "permissionBanner").active)
        verify(!find(view, "permissionCardOverlay").active)
        testSetup.setSession("live", true)
        verify(!find(view, "permissionBanner").active)
        verify(find(view, "permissionCardOverlay").active)
        // Closed: gone until the microphone switch asks for it again.
        mouseClick(find(view, "desktop.permissionCard.close"))
        verify(!find(view, "permissionCardOverlay").active)
        testSetup.setSession("idle", false)
        verify(!find(view, "permissionBanner").active)
    }

    function test_anOpenDrawerMakesTheWorkingLayerInert() {
        const view = make()
        verify(find(view, "workingLayer").enabled)
        testNavigation.drawerName = "display"
        verify(!find(view, "workingLayer").enabled)
        tryVerify(() => find(view, "drawerLayer").item !== null)
        testNavigation.drawerName = ""
        verify(find(view, "workingLayer").enabled)
        verify(!find(view, "drawerLayer").active)
    }

    function test_theDockFollowsTheSessionAndKeepsFocusWhileTheTranscriptGrows() {
        const view = make()
        testSetup.setSession("live", true)
        const stop = find(view.dock, "desktop.dock.stop")
        stop.forceActiveFocus(Qt.TabFocusReason)
        testSetup.commitLine()
        compare(testSetup.segmentCount(), 2)
        verify(stop.activeFocus)
        testSetup.setSession("ended", true)
        verify(find(view.dock, "desktop.dock.newSession").enabled)
        verify(!findChild(view.dock, "desktop.dock.stop"))
    }
}
