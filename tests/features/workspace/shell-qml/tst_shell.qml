import QtQuick
import QtQuick.Window
import QtQuick.Templates as T
import QtTest
import QuorFeatures.Workspace
import QuorDesign

TestCase {
    id: testCase
    name: "DesktopShell"
    when: windowShown
    visible: true
    width: 1200
    height: 800

    // The views read their texts through the one Texts lookup.
    Binding { target: Texts; property: "localizer"; value: testLocalizer }

    Component {
        id: shellComponent
        DesktopShellView {
            anchors.fill: parent
            app: testApp.app
            navigation: testNavigation
            update: testUpdate
            workspace: Component { Item { objectName: "fakeWorkspace" } }
        }
    }

    // Stands for the main window's menu button, which lies outside the shell, before it.
    T.AbstractButton {
        objectName: "windowMenu"
        width: 20
        height: 20
        focusPolicy: Qt.StrongFocus
    }

    // The shell over the real workspace, with the title bar's settings and account buttons.
    Component {
        id: workspaceShellComponent
        DesktopShellView {
            anchors.fill: parent
            app: testApp.app
            navigation: testNavigation
            update: testUpdate
            workspace: Component {
                WorkspaceView {
                    workspace: testWorkspace
                    navigation: testNavigation
                    assistant: testPanel.panel
                }
            }
            settingsView: Component { Item {} }
        }
    }

    function make(sessionRunning) {
        testApp.showReady()
        testSetup.reset(sessionRunning)
        const shell = createTemporaryObject(shellComponent, testCase)
        verify(shell)
        tryVerify(() => shell.titlebar.updateBadge !== null)
        return shell
    }

    function test_returnOnTheBadgeInstallsWhenNoSessionRuns() {
        const shell = make(false)
        const badge = shell.titlebar.updateBadge
        badge.forceActiveFocus(Qt.TabFocusReason)
        compare(findChild(badge, "badgeFocusRing").visible, true)
        keyClick(Qt.Key_Return)
        compare(testSetup.installCount(), 1)
        keyClick(Qt.Key_Space)
        compare(testSetup.installCount(), 1)
        // Never asked, so never loaded.
        compare(shell.updateConfirmation, null)
    }

    function test_theKeyThatOpenedTheQuestionNeverAnswersIt() {
        const shell = make(true)
        const badge = shell.titlebar.updateBadge
        badge.forceActiveFocus(Qt.TabFocusReason)
        keyPress(Qt.Key_Return)
        verify(testUpdate.isConfirmingInstall)
        // Held down: the question waits, and more presses of the key go nowhere.
        verify(!shell.updateConfirmation.isPresented)
        keyPress(Qt.Key_Return)
        keyPress(Qt.Key_Return)
        compare(testSetup.stopCount(), 0)
        keyRelease(Qt.Key_Return)
        tryVerify(() => shell.updateConfirmation.isPresented)
        compare(testSetup.installCount(), 0)
        // A new press answers it: the session stops first, then the update installs once.
        keyClick(Qt.Key_Return)
        tryVerify(() => testSetup.installCount() === 1)
        compare(testSetup.stopCount(), 1)
    }

    function test_returnConfirmsAStopThenOneInstall() {
        const shell = make(true)
        mouseClick(shell.titlebar.updateBadge)
        tryVerify(() => shell.updateConfirmation.isPresented)
        keyClick(Qt.Key_Return)
        tryVerify(() => testSetup.installCount() === 1)
        compare(testSetup.stopCount(), 1)
        verify(!testUpdate.isConfirmingInstall)
        tryVerify(() => !shell.updateConfirmation.isPresented)
        keyClick(Qt.Key_Return)
        compare(testSetup.installCount(), 1)
    }

    function test_escapeCancelsKeepsTabInsideAndGivesFocusBack() {
        const shell = make(true)
        const badge = shell.titlebar.updateBadge
        badge.forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Space)
        tryVerify(() => shell.updateConfirmation.isPresented)
        const dialog = shell.updateConfirmation
        for (let i = 0; i < 4; ++i) {
            keyClick(Qt.Key_Tab)
            verify(dialog.cancelButton.activeFocus || dialog.confirmButton.activeFocus, "tab " + i)
        }
        keyClick(Qt.Key_Escape)
        verify(!testUpdate.isConfirmingInstall)
        tryVerify(() => !dialog.isPresented)
        compare(testSetup.stopCount(), 0)
        compare(testSetup.installCount(), 0)
        tryVerify(() => badge.activeFocus)
        // A later click asks again.
        mouseClick(badge)
        tryVerify(() => dialog.isPresented)
    }

    function test_anOpenDrawerDisablesTheTitleBar() {
        const shell = make(false)
        verify(shell.titlebar.enabled)
        testNavigation.drawerName = "display"
        verify(!shell.titlebar.enabled)
        testNavigation.drawerName = ""
        verify(shell.titlebar.enabled)
    }

    // A dialog over the workspace leaves nothing behind it live: the title bar's Settings takes
    // no click and the workspace behind the scrim none either, until it closes.
    function test_aDialogInTheWorkspaceLeavesTheTitleBarAndTheWorkspaceStill() {
        testApp.showReady()
        testSetup.reset(false)
        testPanel.reset([{ id: "00000000-0000-4000-8000-00000000000a", title: "Trip",
                           updatedAt: 1781524800000,
                           messages: [{ role: "user", text: "Where to?" }] }], true, false)
        const shell = createTemporaryObject(workspaceShellComponent, testCase)
        tryVerify(() => shell.rootView.readyItem !== null)
        const view = shell.rootView.readyItem
        const settings = findChild(shell.titlebar, "desktop.settingsButton")
        tryVerify(() => settings !== null && settings.visible)
        const working = findChild(view, "workingLayer")
        tryVerify(() => testPanel.panel.chat.listedConversations.length === 1)
        testPanel.panel.askToDelete(testPanel.panel.chat.listedConversations[0])
        tryVerify(() => view.deleteChatDialog !== null && view.deleteChatDialog.isPresented)
        tryVerify(() => shell.modalOpen)
        verify(!shell.titlebar.enabled)
        verify(!working.enabled)
        mouseClick(settings)
        compare(testNavigation.routeName, "workspace")
        verify(view.deleteChatDialog.isPresented)
        view.deleteChatDialog.dismiss()
        tryVerify(() => !shell.modalOpen)
        verify(shell.titlebar.enabled)
        verify(working.enabled)
        mouseClick(settings)
        compare(testNavigation.routeName, "general")
    }

    // While the settings show, the workspace under them is hidden, not only transparent: a screen
    // reader hears none of it.
    function test_theWorkspaceIsHiddenUnderTheSettings() {
        const shell = makeWithWorkspace()
        const view = shell.rootView.readyItem
        verify(view.visible)
        testNavigation.openPage("general")
        tryVerify(() => !view.visible)
        testNavigation.resetRoute()
        tryVerify(() => view.visible)
    }

    // Nothing had the keys when the workspace came (a signed-in start): its first control takes
    // them, drawn.
    // A window of its own, as a start has: no control of it has had the keys yet.
    Component {
        id: startWindowComponent
        Window {
            property alias shell: startShell
            width: 1200
            height: 800
            visible: true
            DesktopShellView {
                id: startShell
                anchors.fill: parent
                app: testApp.app
                navigation: testNavigation
                update: testUpdate
                workspace: Component {
                    WorkspaceView {
                        workspace: testWorkspace
                        navigation: testNavigation
                        assistant: testPanel.panel
                    }
                }
                settingsView: Component { Item {} }
            }
        }
    }

    function test_aSignedInStartGivesTheKeysToTheWorkspacesFirstControl() {
        testApp.showReady()
        testSetup.reset(false)
        testPanel.reset([], true, false)
        const window = createTemporaryObject(startWindowComponent, testCase)
        verify(window)
        const shell = window.shell
        tryVerify(() => shell.rootView.readyItem !== null)
        const first = findChild(shell.rootView.readyItem, "workingLayer").nextItemInFocusChain(true)
        verify(first && within(first, shell.rootView.readyItem))
        tryVerify(() => first.activeFocus, 3000, "the keys are on "
                  + (window.activeFocusItem ? window.activeFocusItem.objectName : "nothing"))
    }

    function test_leavingTheReadyStateResetsTheNavigation() {
        const shell = make(false)
        verify(findChild(shell, "fakeWorkspace"))
        testNavigation.openPage("audio")
        testNavigation.drawerName = "context"
        // Without settings pages in the build the workspace stays.
        verify(findChild(shell, "fakeWorkspace"))
        testApp.showBlocked("Back soon")
        compare(testNavigation.routeName, "workspace")
        compare(testNavigation.drawerName, "")
        verify(findChild(shell, "blocked").active)
        tryVerify(() => !findChild(shell, "fakeWorkspace"))
        // Only the brand and the badge are left in the title bar.
        verify(!shell.titlebar.showsAccountControls)
        verify(shell.titlebar.updateBadge !== null)
    }

    // A settings page asked for while the window shows no workspace is not what the next ready
    // state opens on.
    function test_comingBackToTheReadyStateStartsOnTheWorkspace() {
        const shell = make(false)
        testApp.showBlocked("Back soon")
        testNavigation.openPage("general")
        testApp.showReady()
        compare(testNavigation.routeName, "workspace")
        tryVerify(() => findChild(shell, "fakeWorkspace"))
    }

    function makeWithWorkspace() {
        testApp.showReady()
        testSetup.reset(true)
        testSetup.setShareBuilt(true)
        testSetup.setSession("live", true)
        testPanel.reset([], true, false)
        const shell = createTemporaryObject(workspaceShellComponent, testCase)
        verify(shell)
        tryVerify(() => shell.rootView.readyItem !== null)
        return shell
    }

    function within(item, scope) {
        for (let at = item; at; at = at.parent) {
            if (at === scope)
                return true
        }
        return false
    }

    // The design system's ring of the focused control, drawn.
    function ringShown(item) {
        const ring = findChild(item, "focusRing")
        return ring !== null && ring.visible && ring.opacity === 1
    }

    // Presses the key until focus is back where it started; what it went through, each checked to
    // lie inside `scope` and draw its ring.
    function cycle(scope, modifiers) {
        const start = testCase.Window.activeFocusItem
        const seen = []
        for (let i = 0; i < 20; ++i) {
            keyClick(Qt.Key_Tab, modifiers)
            const item = testCase.Window.activeFocusItem
            const name = item ? item.objectName : "nothing"
            verify(within(item, scope), "left for " + name + " after " + seen)
            verify(ringShown(item), name + " draws no ring")
            if (item === start)
                return seen
            seen.push(name)
        }
        fail("no cycle: " + seen)
    }

    function test_theShareSheetKeepsTabAwayFromTheTitleBarAndGivesTheKeysBack() {
        const shell = makeWithWorkspace()
        const view = shell.rootView.readyItem
        const button = view.dock.shareButton()
        button.forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Space)
        tryVerify(() => view.shareSheetLayer.item !== null)
        const sheet = findChild(view, "shareSheet")
        tryCompare(sheet, "phase", "ready")
        // It opens on its first control, drawn.
        tryVerify(() => testCase.Window.activeFocusItem
                        && testCase.Window.activeFocusItem.objectName === "share.close")
        verify(testCase.Window.activeFocusItem.visualFocus)
        const order = ["share.copy", "share.languages.remove.en", "share.languages.add"]
        compare(cycle(sheet), order)
        compare(cycle(sheet, Qt.ShiftModifier), order.slice().reverse())
        // Escape closes it; the share button has the keys again, drawn.
        keyClick(Qt.Key_Escape)
        tryVerify(() => view.shareSheetLayer.item === null)
        tryVerify(() => button.activeFocus)
        verify(button.visualFocus)
    }

    // The drawers are modal too: Tab and Shift+Tab go round the panel, and closing gives the
    // keys back to the rail button that opened it.
    function test_aDrawerKeepsTabInsideAndGivesTheKeysBack_data() {
        return [{ tag: "display", button: "desktop.rail.display" }]
    }
    function test_aDrawerKeepsTabInsideAndGivesTheKeysBack(data) {
        const shell = makeWithWorkspace()
        const view = shell.rootView.readyItem
        testWorkspace.desktop.assistantCollapsed = true
        const button = findChild(view, data.button)
        verify(button)
        tryVerify(() => button.visible)
        button.forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Space)
        compare(testNavigation.drawerName, data.tag)
        const layer = findChild(view, "drawerLayer")
        tryVerify(() => layer.item !== null && layer.item.closeButton.activeFocus)
        const panel = layer.item.panel
        const forward = []
        for (let i = 0; i < 30; ++i) {
            keyClick(Qt.Key_Tab)
            const item = testCase.Window.activeFocusItem
            verify(within(item, panel), "left for " + (item ? item.objectName : "nothing"))
            if (item === layer.item.closeButton)
                break
            forward.push(item)
        }
        verify(forward.length > 1)
        // Back from the close button to the last control, and round to the close button again.
        for (let i = forward.length - 1; i >= 0; --i) {
            keyClick(Qt.Key_Tab, Qt.ShiftModifier)
            verify(testCase.Window.activeFocusItem === forward[i], "backward " + i)
        }
        keyClick(Qt.Key_Tab, Qt.ShiftModifier)
        verify(layer.item.closeButton.activeFocus)
        keyClick(Qt.Key_Escape)
        compare(testNavigation.drawerName, "")
        tryVerify(() => button.activeFocus)
        verify(button.visualFocus)
        testWorkspace.desktop.assistantCollapsed = false
    }
}
