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

    // What holds the keys before a view is made (a dialog over it, say).
    Item {
        id: probe
        objectName: "probe"
    }

    function init() {
        testSetup.setShareBuilt(false)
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
            // The notices are made when one first shows.
            const paused = findChild(view, "desktop.pausedNotice")
            compare(!!paused && paused.visible, c.paused, c.state)
            compare(find(view, "noticeStack").visible, c.paused, c.state)
        }
    }

    function countNamed(item, name) {
        let n = item.objectName === name ? 1 : 0
        const children = item.children || []
        for (let i = 0; i < children.length; ++i)
            n += countNamed(children[i], name)
        return n
    }

    // One scene, at the most detailed level whose height fits the transcript area.
    function test_oneWelcomeSceneAtTheLevelThatFits() {
        const view = make()
        const welcome = find(view, "welcome")
        const scene = find(view, "welcomeScene")
        compare(countNamed(view, "welcomeKicker"), 1)
        const levels = ["full", "withoutFeatures", "headline", "artAndKicker", "artOnly"]
        const seen = new Set()
        for (let h = 900; h >= 250; h -= 10) {
            view.height = h
            const rank = levels.indexOf(scene.detail)
            verify(rank >= 0, scene.detail)
            seen.add(scene.detail)
            if (rank < levels.length - 1)
                verify(scene.implicitHeight <= welcome.height, "height " + h)
            if (rank > 0)
                verify(scene.heightFor(levels[rank - 1]) > welcome.height, "height " + h)
        }
        compare(seen.size, levels.length)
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

    // Without topics nothing opens the context drawer, and a name of it closes again at once
    // rather than leave the workspace inert under nothing.
    function test_aContextDrawerItCannotDrawIsNeverOpen() {
        const view = make()
        compare(view.assistantColumn.contextAction, null)
        verify(view.assistantColumn.displayAction !== null)
        testNavigation.drawerName = "context"
        compare(testNavigation.drawerName, "")
        verify(!view.drawerOpen)
        verify(find(view, "workingLayer").enabled)
        verify(!find(view, "contextDrawerLayer").active)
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

    function focusedName(view) {
        const item = view.Window.activeFocusItem
        return item ? item.objectName : ""
    }

    function tabTo(view, name) {
        for (let i = 0; i < 12; ++i) {
            keyClick(Qt.Key_Tab)
            if (focusedName(view) === name)
                return true
        }
        return false
    }

    function insideSheet(view) {
        const sheet = find(view, "shareSheet")
        for (let item = view.Window.activeFocusItem; item; item = item.parent) {
            if (item === sheet)
                return true
        }
        return false
    }

    function test_theViewFollowsTheReduceMotionRule() {
        const before = WorkspaceViewRules.reduceMotion
        WorkspaceViewRules.reduceMotion = !before
        const view = make()
        compare(view.reduceMotion, !before)
        WorkspaceViewRules.reduceMotion = before
    }

    function test_aNewViewLeavesTheKeysWhereTheyAre() {
        testSetup.setShareBuilt(true)
        probe.forceActiveFocus()
        const view = make()
        verify(view.dock.shareButton())
        wait(50)   // past the calls put off to later
        verify(probe.activeFocus)
    }

    function test_theShareSheetKeepsTheKeyboardAndGivesItBackToTheShareButton() {
        testSetup.setShareBuilt(true)
        testSetup.setSession("live", true)
        const view = make()
        const button = view.dock.shareButton()
        verify(button && button.enabled)
        button.forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Space)
        tryVerify(() => view.shareSheetLayer.item !== null)
        verify(!find(view, "workingLayer").enabled)
        tryVerify(() => insideSheet(view))
        tryCompare(find(view, "shareSheet"), "phase", "ready")
        // Tab and Shift+Tab go round the sheet's controls, each drawn with its focus ring.
        const seen = []
        for (let i = 0; i < 8; ++i) {
            keyClick(Qt.Key_Tab)
            verify(insideSheet(view), focusedName(view))
            verify(view.Window.activeFocusItem.visualFocus, focusedName(view))
            seen.push(focusedName(view))
        }
        verify(seen.indexOf("share.close") >= 0 && seen.indexOf("share.copy") >= 0, seen)
        for (let i = 0; i < 8; ++i) {
            keyClick(Qt.Key_Tab, Qt.ShiftModifier)
            verify(insideSheet(view), focusedName(view))
        }
        // The language picker by keyboard: search, Tab to a result, Space adds it; Escape closes
        // the picker alone. Either way the focus comes back to its button.
        const section = find(view, "shareSheet").languagesSection
        verify(tabTo(view, "share.languages.add"))
        keyClick(Qt.Key_Space)
        tryVerify(() => section.picker.opened)
        keyClick("d"); keyClick("e"); keyClick("u")
        keyClick(Qt.Key_Tab)
        compare(focusedName(view), "languages.row.de")
        verify(view.Window.activeFocusItem.visualFocus)
        keyClick(Qt.Key_Space)
        tryVerify(() => !section.picker.visible)
        verify(testSetup.shareSheetPresented())
        compare(focusedName(view), "share.languages.add")
        keyClick(Qt.Key_Space)
        tryVerify(() => section.picker.opened)
        keyClick(Qt.Key_Escape)
        tryVerify(() => !section.picker.visible)
        verify(testSetup.shareSheetPresented())
        compare(focusedName(view), "share.languages.add")
        keyClick(Qt.Key_Escape)
        tryVerify(() => view.shareSheetLayer.item === null)
        tryVerify(() => button.activeFocus)
        verify(button.visualFocus)
        verify(find(view, "workingLayer").enabled)
    }

    // After an action that changes the share sheet's height, what lies below the change stays
    // under the pointer: the languages and Apply through the copied confirmation and its OK,
    // Apply through a removed row and through a failed apply's message. The sheet stays inside
    // the window, and a new phase centres it again.
    function test_theShareSheetKeepsWhatLiesBelowAChangeInPlace() {
        testSetup.setShareBuilt(true)
        testSetup.setSession("live", true)
        const view = make()
        mouseClick(view.dock.shareButton())
        tryVerify(() => view.shareSheetLayer.item !== null)
        const sheet = find(view, "shareSheet")
        tryCompare(sheet, "phase", "ready")
        tryVerify(() => sheet.share.languagesLoaded)
        waitForRendering(view)
        const apply = sheet.languagesSection.applyButton
        const top = (item) => item.mapToItem(view, 0, 0).y
        const remove = find(sheet, "share.languages.remove.en")
        const applyAt = top(apply)
        const removeAt = top(remove)
        const inside = () => sheet.y >= 0 && sheet.y + sheet.height <= view.height
        verify(inside())

        mouseClick(sheet.copyButton)
        verify(sheet.isCopied)
        waitForRendering(view)
        compare(top(apply), applyAt, "Apply after the copy")
        compare(top(remove), removeAt, "the remove button after the copy")
        verify(inside())
        mouseClick(sheet.okButton)
        verify(!sheet.isCopied)
        waitForRendering(view)
        compare(top(apply), applyAt, "Apply after OK")

        mouseClick(remove)
        compare(sheet.share.languageRows.map(r => r.code), ["vi"])
        waitForRendering(view)
        compare(top(apply), applyAt, "Apply after the removal")
        // The server refuses; its message shows above Apply.
        sheet.share.addLanguage("de")
        waitForRendering(view)
        const before = top(apply)
        mouseClick(apply)
        tryVerify(() => sheet.languagesSection.errorText !== "")
        waitForRendering(view)
        compare(top(apply), before, "Apply after its failure")
        verify(inside())
    }
}
