import QtQuick
import QtTest
import QuorDesign
import QuorFeatures.Assistant

TestCase {
    id: testCase
    name: "AssistantSettingsPage"
    when: windowShown
    visible: true
    width: 1100
    height: 760

    Binding { target: Texts; property: "localizer"; value: testLocalizer }

    Component {
        id: harnessComponent
        AssistantSettingsHarness {}
    }

    function make() {
        const model = testSetup.makeModel()
        const harness = createTemporaryObject(harnessComponent, testCase, { model: model })
        verify(harness)
        return harness
    }
    function three() {
        testSetup.setActions([
            { id: "first", icon: "quiz", name: "First", enabled: true },
            { id: "second", icon: "chat", name: "Second", enabled: false },
            { id: "third", icon: "reply", name: "Third", enabled: true },
        ])
    }
    function row(harness, index) { return harness.page.rowRepeater.itemAt(index) }
    function ringShown(item) {
        const ring = findChild(item, "focusRing")
        return ring !== null && ring.opacity > 0
    }

    function init() {
        testSetup.setActions([])
        testNavigation.openPage("assistant")
    }

    function test_rowsFollowTheStoredOrderWithTheirMovesAndDividers() {
        three()
        const harness = make()
        compare(harness.page.listCard.height, 3 * 66)
        compare([0, 1, 2].map(i => row(harness, i).displayName), ["First", "Second", "Third"])
        compare([0, 1, 2].map(i => row(harness, i).showsDivider), [true, true, false])
        compare([0, 1, 2].map(i => row(harness, i).moveActions.length), [1, 2, 1])
        verify(!row(harness, 0).canMoveUp)
        verify(!row(harness, 2).canMoveDown)
    }

    function test_builtInTitlesNameTheTargetLanguage() {
        const harness = make()
        harness.model.restoreDefaultActions()
        compare(row(harness, 2).displayName, "Translate to Vietnamese")
    }

    function test_moveActionsReorderAndKeepTheFocus_data() {
        return [
            { tag: "second down", key: Qt.Key_Down, expected: ["first", "third", "second"], landing: 2 },
            { tag: "second up", key: Qt.Key_Up, expected: ["second", "first", "third"], landing: 0 },
        ]
    }
    function test_moveActionsReorderAndKeepTheFocus(data) {
        three()
        const harness = make()
        row(harness, 1).toggle.forceActiveFocus(Qt.TabFocusReason)
        keyClick(data.key, Qt.AltModifier)
        compare(testSetup.actionIds(), data.expected)
        verify(row(harness, data.landing).toggle.activeFocus, "the moved action's switch keeps the focus")
        compare(row(harness, data.landing).action.id, "second")
    }

    // Drags by the handle of the row at `from`, in steps, to `dy` below where it was pressed;
    // positions are taken in the list card, which does not move with the row.
    function drag(harness, from, dy) {
        const card = harness.page.listCard
        const handle = findChild(row(harness, from), "dragArea")
        const start = handle.mapToItem(card, handle.width / 2, handle.height / 2)
        mousePress(card, start.x, start.y)
        for (let step = 1; step <= 4; ++step)
            mouseMove(card, start.x, start.y + dy * step / 4)
        const landing = harness.page.dragTo
        mouseRelease(card, start.x, start.y + dy)
        return landing
    }

    function test_dragReordersAndADropInPlaceSavesNothing() {
        three()
        const harness = make()
        const saves = testSetup.saves()
        compare(drag(harness, 0, 20), 0)
        compare(testSetup.actionIds(), ["first", "second", "third"])
        compare(testSetup.saves(), saves, "a drop on its own place is not stored")

        compare(drag(harness, 0, 2 * 66), 2)
        compare(testSetup.actionIds(), ["second", "third", "first"])
        compare(drag(harness, 2, -66), 1)
        compare(testSetup.actionIds(), ["second", "first", "third"])
        compare(drag(harness, 1, -400), 0, "a drag past the top lands first")
        compare(testSetup.actionIds(), ["first", "second", "third"])
        compare(harness.page.dragFrom, -1)
    }

    function test_theSwitchGoesThroughTheModel() {
        three()
        const harness = make()
        mouseClick(row(harness, 1).toggle)
        compare(harness.model.actions[1].enabled, true)
        verify(row(harness, 1).toggle.checked)
    }

    function test_aSwitchPastTheCapSaysWhyUntilOneGoesOff() {
        testSetup.setActions(["a", "b", "c", "d", "e"].map(id => (
            { id: id, icon: "quiz", name: id.toUpperCase(), enabled: id !== "e" })))
        const harness = make()
        const notice = harness.page.enableLimitNotice
        verify(!notice.visible)
        const said = Announcer.count
        mouseClick(row(harness, 4).toggle)
        compare(harness.model.actions[4].enabled, false)
        verify(!row(harness, 4).toggle.checked)
        verify(notice.visible)
        compare(notice.message,
                "Only 4 fast actions can be on at once. Switch one of them off to switch this one on.")
        compare(Announcer.count, said + 1)
        compare(Announcer.lastText, notice.message)
        compare(notice.Accessible.name, notice.message)
        const list = harness.page.listCard
        tryVerify(() => notice.mapToItem(harness.page, 0, 0).y
                        >= list.mapToItem(harness.page, 0, list.height).y, 1000,
                  "below the rows, which stay where they were")

        mouseClick(row(harness, 0).toggle)
        verify(!notice.visible)
        mouseClick(row(harness, 4).toggle)
        compare(harness.model.actions[4].enabled, true)
        verify(!notice.visible)
    }

    function test_addIsDisabledAtFifty_data() {
        return [
            { tag: "49", count: 49, enabled: true },
            { tag: "50", count: 50, enabled: false },
        ]
    }
    function test_addIsDisabledAtFifty(data) {
        testSetup.fillActions(data.count)
        const harness = make()
        compare(harness.page.addButton.enabled, data.enabled)
        verify(harness.page.libraryButton.enabled, "the library stays reachable")
        mouseClick(harness.page.addButton)
        compare(harness.dialog.kind, data.enabled ? "editor" : "")
    }

    function test_anEmptyListStillAddsOpensAndRestores() {
        const harness = make()
        compare(harness.page.listCard.height, 0)
        compare(harness.page.rowRepeater.count, 0)
        mouseClick(harness.page.restoreButton)
        compare(harness.confirmation.kind, "restore")
        harness.confirmation.confirm(harness.model)
        compare(testSetup.actionIds(), ["answer", "explain", "translate-my", "correct"])
    }

    function test_rowsRaiseTheEditorAndTheDeleteConfirmation() {
        three()
        const harness = make()
        mouseClick(row(harness, 2).editButton)
        compare(harness.dialog.kind, "editor")
        compare(harness.dialog.action.id, "third")
        harness.dialog.clear()
        mouseClick(row(harness, 1).deleteButton)
        compare(harness.confirmation.kind, "delete")
        compare(harness.confirmation.action.id, "second")
    }

    function test_thePageTakesNoInputWhileAConfirmationIsAsked() {
        three()
        const harness = make()
        harness.confirmation.askRestore()
        verify(!harness.page.enabled)
        mouseClick(harness.page.addButton)
        mouseClick(row(harness, 0).toggle)
        compare(harness.dialog.kind, "")
        compare(harness.model.actions[0].enabled, true)
        harness.confirmation.clear()
        verify(harness.page.enabled)
    }

    function test_leavingThePageClearsItsRequests() {
        const harness = make()
        harness.dialog.openLibrary()
        harness.confirmation.askRestore()
        const dialog = harness.dialog
        const confirmation = harness.confirmation
        harness.page.destroy()
        wait(0)
        compare(dialog.kind, "")
        compare(confirmation.kind, "")
    }

    function test_theContextCardLeavesForTheContextDrawer() {
        const harness = make()
        mouseClick(harness.page.openContextButton)
        compare(testNavigation.routeName, "workspace")
        compare(testNavigation.drawerName, "context")
    }

    function test_tabReachesEveryControlWithAVisibleRing() {
        three()
        const harness = make()
        harness.page.addButton.forceActiveFocus(Qt.TabFocusReason)
        const expected = [harness.page.addButton, harness.page.libraryButton, harness.page.restoreButton]
        for (let i = 0; i < 3; ++i)
            expected.push(row(harness, i).toggle, row(harness, i).editButton, row(harness, i).deleteButton)
        expected.push(harness.page.openContextButton)
        for (let i = 0; i < expected.length; ++i) {
            verify(expected[i].activeFocus, "step " + i)
            verify(ringShown(expected[i]), "ring at step " + i)
            keyClick(Qt.Key_Tab)
        }
    }
}
