import QtQuick
import QtTest
import QuorFeatures.Workspace
import QuorDesign

// The running transcript over a real live session model: rows arrive as inserts, the list
// keeps the newest line in view, and a user who scrolled up is left where they are.
Item {
    id: window
    width: 700
    height: 420

    // The views read their texts through the one Texts lookup.
    Binding { target: Texts; property: "localizer"; value: testLocalizer }

    property var asked: []

    QtObject {
        id: fakeAssistant
        property var focus: null
        property QtObject account: QtObject { property var pendingDeletionAt: null }
        property QtObject chat: QtObject { property bool canSend: true }
        readonly property bool canSend: !account.pendingDeletionAt && chat.canSend
        function ask(segment) { window.asked.push(segment) }
        function startRun(action, segment) {}
    }

    // What comes before the list in the tab chain.
    Item {
        id: before
        width: 1
        height: 1
        activeFocusOnTab: true
    }

    // Where the list goes, then what follows it in the tab chain.
    Item { id: slot }
    Item {
        id: after
        objectName: "after"
        y: 330
        width: 1
        height: 1
        activeFocusOnTab: true
    }

    // Something else in the same window, below the list.
    Rectangle {
        id: elsewhere
        y: 320
        width: window.width
        height: window.height - 320
        z: 1
        color: "transparent"
    }

    Component {
        id: listComponent
        ConversationList {
            width: window.width
            height: 320
            session: testSession
            style: ({ size: 19, fontKey: "system", colour: "ink", showOriginal: true })
            assistant: fakeAssistant
        }
    }

    // The focused item's name, for tryCompare.
    readonly property string focusedName: Window.activeFocusItem ? Window.activeFocusItem.objectName : ""

    TestCase {
        name: "ConversationList"
        when: windowShown

        property var list: null

        function init() {
            testSetup.reset()
            window.asked = []
            // A pointer left on the list by the last test would rest on a row and hold it.
            mouseMove(elsewhere, 5, 5)
            list = createTemporaryObject(listComponent, slot)
            verify(list)
            waitForRendering(list)
        }

        function distanceFromEnd(view) {
            return view.originY + view.contentHeight - view.height - view.contentY
        }
        function atBottom(view) { return Math.abs(distanceFromEnd(view)) < 2 }

        function test_appendsRowsIncrementally() {
            testSetup.commit(5)
            compare(list.list.count, 5)
            tryVerify(() => list.list.itemAtIndex(0) !== null)
            const first = list.list.itemAtIndex(0)
            let resets = 0
            const onReset = () => ++resets
            list.listState.rows.modelReset.connect(onReset)
            testSetup.commit(1)
            compare(list.list.count, 6)
            compare(resets, 0)
            // The rows already shown keep their delegates.
            compare(list.list.itemAtIndex(0), first)
            list.listState.rows.modelReset.disconnect(onReset)
        }

        function test_followsTheNewestLine() {
            testSetup.commit(30)
            tryVerify(() => atBottom(list.list), 10000)
            testSetup.commit(3)
            tryVerify(() => atBottom(list.list), 10000)
            testSetup.setLiveLine("still being said, and it grows and grows into a longer line")
            tryVerify(() => atBottom(list.list), 10000)
            verify(list.listState.followsNewest)
            verify(!list.jumpButton.visible)
        }

        function test_scrollingUpStopsFollowingAndJumpResumes() {
            testSetup.commit(30)
            tryVerify(() => atBottom(list.list), 10000)
            verify(list.observer.isAttached)
            mouseWheel(list.list, 100, 100, 0, 240)
            tryVerify(() => !list.listState.followsNewest, 10000)
            verify(list.jumpButton.visible)
            // Wait for the wheel's follow-up to settle, then new content must not move the view.
            tryVerify(() => !list.listState.userScrolling, 10000)
            verify(!atBottom(list.list))
            const fromEnd = distanceFromEnd(list.list)
            testSetup.commit(4)
            // The rows above stay where they are: the end moved away by the new rows, once laid
            // out, and stays away (a view that followed would come back meanwhile).
            tryVerify(() => distanceFromEnd(list.list) > fromEnd + 100, 10000)
            wait(50)
            verify(distanceFromEnd(list.list) > fromEnd + 100)

            mouseClick(list.jumpButton)
            verify(list.listState.followsNewest)
            verify(!list.jumpButton.visible)
            tryVerify(() => atBottom(list.list), 10000)
        }

        function test_wheelElsewhereReportsNothing() {
            testSetup.commit(30)
            tryVerify(() => atBottom(list.list), 10000)
            let began = 0
            const count = () => ++began
            list.observer.began.connect(count)
            mouseWheel(elsewhere, 100, 50, 0, 240)
            wait(100)
            compare(began, 0)
            verify(list.listState.followsNewest)
            mouseWheel(list.list, 100, 50, 0, 240)
            verify(began > 0)
            list.observer.began.disconnect(count)
        }

        function test_draggingTheScrollBarIsAUserScroll() {
            testSetup.commit(30)
            tryVerify(() => atBottom(list.list), 10000)
            const bar = list.scrollBar
            let began = 0, ended = 0
            const onBegan = () => ++began
            const onEnded = () => ++ended
            list.observer.began.connect(onBegan)
            list.observer.ended.connect(onEnded)
            const x = bar.width / 2
            mousePress(bar, x, bar.height - 10)
            verify(list.listState.userScrolling)
            mouseMove(bar, x, bar.height / 2)
            mouseRelease(bar, x, bar.height / 2)
            compare(began, 1)
            compare(ended, 1)
            verify(!list.listState.userScrolling)
            verify(!list.listState.followsNewest)
            verify(!atBottom(list.list))
            list.observer.began.disconnect(onBegan)
            list.observer.ended.disconnect(onEnded)
        }

        function test_returnAndEnterJumpAsSpaceDoes_data() {
            return [{ tag: "Return", key: Qt.Key_Return }, { tag: "Enter", key: Qt.Key_Enter }]
        }

        function test_returnAndEnterJumpAsSpaceDoes(data) {
            testSetup.commit(30)
            mouseWheel(list.list, 100, 100, 0, 240)
            tryVerify(() => list.jumpButton.visible, 10000)
            list.jumpButton.forceActiveFocus(Qt.TabFocusReason)
            keyClick(data.key)
            verify(!list.jumpButton.visible)
            verify(list.listState.followsNewest)
        }

        function test_jumpGivesTheKeyboardBackToTheTranscript() {
            testSetup.commit(30)
            mouseWheel(list.list, 100, 100, 0, 240)
            tryVerify(() => list.jumpButton.visible, 10000)
            list.jumpButton.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Space)
            verify(!list.jumpButton.visible)
            // On the list itself, which follows the newest line.
            compare(window.Window.activeFocusItem, list.list)
            wait(50)
            compare(window.Window.activeFocusItem, list.list)
            verify(list.listState.followsNewest)
        }

        // The row that holds the keyboard, or null.
        function keyRow() { return list.keyboard.keyRow }
        function focusName() {
            const item = window.Window.activeFocusItem
            return item === list.list ? "list" : item ? item.objectName : ""
        }
        function inView(row) {
            const view = list.list
            return row.y + row.height > view.contentY && row.y < view.contentY + view.height
        }
        // Wholly inside the list and not under the jump button while it shows.
        function clearOfTheJumpButton(item) {
            const at = item.mapToItem(list, 0, 0)
            const pill = list.jumpButton.mapToItem(list, 0, 0)
            const pillWidth = list.jumpButton.visible ? list.jumpButton.width : 0
            const under = at.x < pill.x + pillWidth && at.x + item.width > pill.x
                          && at.y < pill.y + list.jumpButton.height && at.y + item.height > pill.y
            return at.y >= -0.5 && at.y + item.height <= list.height + 0.5 && !under
        }
        function enterFromBefore() {
            before.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Tab)
            tryVerify(() => keyRow() !== null, 5000, "a row has the keyboard")
        }

        // Tab reaches the transcript, live or after the session, on its newest row in view, and
        // the list keeps its place while the row has the keyboard. Up and Down move between the
        // rows, the page keys scroll as the user's own scrolling with the keyboard on a row in
        // view, Home goes to the first row, and End back to the newest line, with the keyboard
        // on the list itself. Without a row to ask about the list itself takes the keyboard and
        // draws its frame.
        function test_theKeyboardReachesAndScrollsTheTranscript_data() {
            return [{ tag: "live", state: "live" }, { tag: "ended", state: "ended" }]
        }
        function test_theKeyboardReachesAndScrollsTheTranscript(data) {
            testSetup.setState(data.state)
            testSetup.commit(30)
            tryVerify(() => atBottom(list.list), 10000)
            const ring = findChild(list, "listFocusRing")
            compare(ring.opacity, 0)
            enterFromBefore()
            verify(keyRow() === list.list.itemAtIndex(29))
            verify(!list.listState.followsNewest, "a row with the keyboard holds the list's place")
            verify(list.jumpButton.visible)
            // The newest row, lifted above the button its hold brought up, its actions too.
            verify(clearOfTheJumpButton(keyRow()))
            verify(clearOfTheJumpButton(findChild(keyRow(), "desktop.row.ask")))
            const lifted = list.list.contentY
            keyClick(Qt.Key_Tab)
            compare(focusName(), "desktop.row.ask")
            compare(list.list.contentY, lifted)
            keyClick(Qt.Key_Backtab)
            compare(findChild(keyRow(), "rowFocusRing").opacity, 1)
            compare(ring.opacity, 0, "the row draws the ring, not the list")

            keyClick(Qt.Key_Up)
            verify(keyRow() === list.list.itemAtIndex(28))
            keyClick(Qt.Key_Down)
            verify(keyRow() === list.list.itemAtIndex(29))
            const fromEnd = distanceFromEnd(list.list)
            keyClick(Qt.Key_PageUp)
            verify(distanceFromEnd(list.list) > fromEnd + list.list.height / 2)
            tryVerify(() => keyRow() !== null && inView(keyRow()))
            keyClick(Qt.Key_Home)
            tryVerify(() => keyRow() === list.list.itemAtIndex(0), 5000)
            verify(Math.abs(keyRow().y - list.list.contentY) < 2)
            keyClick(Qt.Key_PageDown)
            verify(list.list.contentY > list.list.itemAtIndex(0).y + list.list.height / 2)
            tryVerify(() => keyRow() !== null && inView(keyRow()))
            keyClick(Qt.Key_End)
            verify(list.listState.followsNewest)
            tryVerify(() => atBottom(list.list), 10000)
            compare(focusName(), "list")
            compare(ring.opacity, 1)
            verify(!list.jumpButton.visible)
        }

        function test_withoutARowToAskAboutTheListKeepsTheKeyboard() {
            list.assistant = null
            testSetup.commit(30)
            tryVerify(() => atBottom(list.list), 10000)
            list.list.nextItemInFocusChain(false).forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Tab)
            verify(list.list.activeFocus)
            wait(0)
            compare(window.Window.activeFocusItem, list.list)
            compare(findChild(list, "listFocusRing").opacity, 1)
            verify(list.listState.followsNewest)
            const contentY = list.list.contentY
            keyClick(Qt.Key_Up)
            verify(!list.listState.followsNewest)
            verify(list.list.contentY < contentY, "Up scrolls by a line")
            keyClick(Qt.Key_Down)
            compare(list.list.contentY, contentY, "and Down back")
            compare(window.Window.activeFocusItem, list.list)
        }

        // Once a row has had the keyboard, the list follows again when the keyboard leaves the
        // transcript, if it followed when the row took it; scrolled away by the user, it stays.
        function test_theListFollowsAgainOnceTheKeyboardLeaves_data() {
            return [{ tag: "on by Tab", keys: 3, scrolled: false },
                    { tag: "back by Shift+Tab", keys: -1, scrolled: false },
                    { tag: "scrolled up first", keys: 3, scrolled: true }]
        }
        function test_theListFollowsAgainOnceTheKeyboardLeaves(data) {
            testSetup.setState("live")
            testSetup.commit(30)
            tryVerify(() => atBottom(list.list), 10000)
            if (data.scrolled) {
                mouseWheel(list.list, 100, 100, 0, 240)
                tryVerify(() => !list.listState.userScrolling, 10000)
            }
            enterFromBefore()
            testSetup.commit(3)
            verify(!list.listState.followsNewest)
            // Through the row's actions and the jump button, the list still holding its place.
            for (let i = 0; i < Math.abs(data.keys); ++i) {
                verify(!list.listState.followsNewest)
                keyClick(data.keys > 0 ? Qt.Key_Tab : Qt.Key_Backtab)
            }
            verify(data.keys > 0 ? after.activeFocus : before.activeFocus)
            compare(list.listState.followsNewest, !data.scrolled)
            if (!data.scrolled) {
                tryVerify(() => atBottom(list.list), 10000)
                verify(!list.jumpButton.visible)
                testSetup.commit(2)
                tryVerify(() => atBottom(list.list), 10000)
            } else {
                verify(!atBottom(list.list))
            }
        }

        // The pointer moved anywhere onto a row with actions holds the list's place, so the
        // actions its hover shows stay where they are while lines arrive and the pointer goes to
        // them; off the rows the list follows again. The live row, which has none, holds nothing,
        // and nor do rows that scroll under a resting pointer.
        function test_thePointerOnARowHoldsThePlace() {
            testSetup.setState("live")
            testSetup.setLiveLine("still being said")
            testSetup.commit(1)
            // Resting below the first lines, where the rows then arrive.
            mouseMove(list, 40, 250)
            mouseMove(list, 45, 250)
            wait(50)
            testSetup.commit(30)
            wait(100)
            tryVerify(() => atBottom(list.list), 10000)
            verify(list.listState.followsNewest, "rows under a resting pointer do not hold")
            const liveRow = findChild(list.list, "liveRow")
            const onLive = liveRow.mapToItem(list, 40, liveRow.height / 2)
            verify(onLive.y > 0 && onLive.y < list.height)
            mouseMove(list, onLive.x, onLive.y)
            mouseMove(list, onLive.x + 5, onLive.y)
            wait(50)
            verify(list.listState.followsNewest, "the live row does not hold")
            const row = list.list.itemAt(40, list.list.contentY + 60)
            verify(row && row.showsCluster)
            mouseMove(list, 40, 60)
            tryVerify(() => !list.listState.followsNewest)
            tryVerify(() => row.cluster !== null && row.cluster.visible)
            const ask = findChild(row, "desktop.row.ask")
            const onAsk = ask.mapToItem(list, ask.width / 2, ask.height / 2)
            for (let i = 0; i < 4; ++i) {
                testSetup.commit(1)
                testSetup.setLiveLine("still being said " + i)
            }
            wait(100)
            compare(ask.mapToItem(list, ask.width / 2, ask.height / 2).y, onAsk.y,
                    "the actions stay where the pointer goes")
            mouseMove(list, onAsk.x, onAsk.y)
            mouseClick(list, onAsk.x, onAsk.y)
            compare(window.asked.length, 1)
            compare(window.asked[0].id, row.rowID)
            // Back to the newest line by the jump button (or End) under a resting pointer; moved
            // on a row again, the pointer holds again.
            list.jumpToLatest()
            verify(list.listState.followsNewest)
            wait(50)
            verify(list.listState.followsNewest)
            mouseMove(list, 50, 60)
            tryVerify(() => !list.listState.followsNewest)
            mouseMove(elsewhere, 20, 20)
            tryVerify(() => list.listState.followsNewest)
            tryVerify(() => atBottom(list.list), 10000)
        }

        // Behind a sheet or a drawer, which disable the workspace, a row under the pointer shows
        // no actions and holds nothing; enabled again, the pointer on it does both.
        function test_aDisabledListsRowsTakeNoHover() {
            testSetup.commit(30)
            tryVerify(() => atBottom(list.list), 10000)
            list.enabled = false
            const row = list.list.itemAtIndex(28)
            const onText = row.mapToItem(list, 40, row.height / 2)
            mouseMove(list, onText.x, onText.y)
            mouseMove(list, onText.x + 5, onText.y)
            wait(100)
            verify(!row.isHovering)
            compare(row.cluster, null)
            verify(list.listState.followsNewest)
            list.enabled = true
            mouseMove(list, onText.x + 10, onText.y)
            mouseMove(list, onText.x + 15, onText.y)
            tryVerify(() => row.cluster !== null && row.cluster.visible)
            tryVerify(() => !list.listState.followsNewest)
            // Disabled under a resting pointer, the row lets go.
            list.enabled = false
            tryVerify(() => row.cluster === null)
            tryVerify(() => list.listState.followsNewest)
            list.enabled = true
            mouseMove(elsewhere, 20, 20)
        }

        // While a row has the keyboard the list stops following: new lines neither move the row
        // nor take the keyboard from it, however many arrive, and the jump button shows. The
        // button, or End, goes back to following with the keyboard on the list.
        function test_aRowWithTheKeyboardHoldsTheListsPlace_data() {
            return [{ tag: "jump button", key: "pill" }, { tag: "End", key: "end" }]
        }
        function test_aRowWithTheKeyboardHoldsTheListsPlace(data) {
            testSetup.setState("live")
            testSetup.commit(30)
            tryVerify(() => atBottom(list.list), 10000)
            enterFromBefore()
            const row = keyRow()
            const top = row.mapToItem(list.list, 0, 0).y
            for (let i = 0; i < 12; ++i) {
                testSetup.commit(1)
                testSetup.setLiveLine("still being said " + i)
            }
            wait(100)
            verify(keyRow() === row, "the row keeps the keyboard")
            compare(row.mapToItem(list.list, 0, 0).y, top, "and stays where it was")
            verify(!list.listState.followsNewest)
            verify(list.jumpButton.visible)
            // Scrolling to the bottom by hand meanwhile does not resume following.
            mouseWheel(list.list, 100, 100, 0, -2400)
            tryVerify(() => !list.listState.userScrolling, 10000)
            verify(!list.listState.followsNewest)
            if (data.key === "pill") {
                keyClick(Qt.Key_Tab)
                compare(focusName(), "desktop.row.ask")
                keyClick(Qt.Key_Tab)
                compare(focusName(), "desktop.jumpToLatest")
                keyClick(Qt.Key_Space)
            } else {
                keyClick(Qt.Key_End)
            }
            verify(list.listState.followsNewest)
            verify(!list.jumpButton.visible)
            compare(focusName(), "list")
            testSetup.commit(3)
            tryVerify(() => atBottom(list.list), 10000)
            wait(50)
            compare(focusName(), "list", "a new line does not take the keyboard")
            verify(list.listState.followsNewest)
        }

        // Scrolled up, the jump button shows inside the list: Tab goes from the row through its
        // actions to the button and out of the transcript, and Shift+Tab back the same way.
        function test_tabGoesThroughTheRowAndTheJumpButton() {
            testSetup.commit(30)
            tryVerify(() => atBottom(list.list), 10000)
            mouseWheel(list.list, 100, 100, 0, 240)
            tryVerify(() => list.jumpButton.visible, 10000)
            tryVerify(() => !list.listState.userScrolling, 10000)
            enterFromBefore()
            const row = keyRow()
            for (const name of ["desktop.row.ask", "desktop.jumpToLatest", "after"]) {
                keyClick(Qt.Key_Tab)
                tryCompare(window, "focusedName", name)
            }
            for (const name of ["desktop.jumpToLatest", "desktop.row.ask", "desktop.row"]) {
                keyClick(Qt.Key_Backtab)
                tryCompare(window, "focusedName", name)
            }
            verify(keyRow() === row)
            keyClick(Qt.Key_Backtab)
            verify(before.activeFocus)
            // A busy assistant's row has no action to go through.
            fakeAssistant.chat.canSend = false
            keyClick(Qt.Key_Tab)
            tryVerify(() => keyRow() === row)
            keyClick(Qt.Key_Tab)
            compare(focusName(), "desktop.jumpToLatest")
            fakeAssistant.chat.canSend = true
        }

        function test_showOriginalRebuildsTheRows() {
            testSetup.commit(3)
            tryVerify(() => list.list.itemAtIndex(2) !== null)
            verify(list.list.itemAtIndex(0).originalText !== "")
            list.style = { size: 19, fontKey: "system", colour: "ink", showOriginal: false }
            tryVerify(() => list.list.itemAtIndex(2) !== null)
            // Translated rows lose their original; the untranslated one keeps it.
            let untranslated = 0
            for (let i = 0; i < 3; ++i) {
                const row = list.list.itemAtIndex(i)
                if (row.translationText === "") {
                    ++untranslated
                    verify(row.originalText !== "")
                } else {
                    compare(row.originalText, "")
                }
            }
            compare(untranslated, 1)
        }

        function test_clearingTheTranscriptResumesFollowing() {
            testSetup.commit(30)
            mouseWheel(list.list, 100, 100, 0, 240)
            tryVerify(() => !list.listState.followsNewest, 10000)
            testSetup.reset()
            compare(list.list.count, 0)
            verify(list.listState.followsNewest)
        }

        function test_tailFollowsTheState_data() {
            return [
                { tag: "idle", state: "idle", key: "" },
                { tag: "connecting", state: "connecting", key: "desktop.tail.connecting" },
                { tag: "reconnecting", state: "reconnecting", key: "desktop.tail.connecting" },
                { tag: "live", state: "live", key: "desktop.tail.live" },
                { tag: "paused", state: "paused", key: "desktop.tail.paused" },
                { tag: "stopping", state: "stopping", key: "desktop.tail.stopping" },
                { tag: "ended", state: "ended", key: "desktop.tail.ended" },
            ]
        }
        function test_tailFollowsTheState(data) {
            testSetup.setState(data.state)
            compare(list.listState.tailKey, data.key)
        }

        function test_liveRowHasNoActions() {
            testSetup.commit(1)
            testSetup.setLiveLine("being said")
            verify(list.listState.hasLiveRow)
            const live = findChild(list.list.footerItem, "liveRow")
            verify(live && live.visible)
            verify(!live.canAsk)
            verify(!live.activeFocusOnTab)
            testSetup.setLiveLine("")
            verify(!list.listState.hasLiveRow)
        }

        function test_spaceOnACommittedRowAsksAboutItsSegment() {
            testSetup.commit(2)
            tryVerify(() => list.list.itemAtIndex(1) !== null)
            const row = list.list.itemAtIndex(1)
            verify(row.canAsk && row.canRun)
            row.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Space)
            compare(window.asked.length, 1)
            compare(window.asked[0].id, row.rowID)
            verify(String(window.asked[0].original).startsWith("Line "))
        }

        // The keyboard's road to the assistant: Tab into the transcript gives its newest row the
        // keyboard, which builds the row's actions; Tab again reaches the row's ask button, and
        // Space asks about that row's segment. Tab then goes on past the jump button out of the
        // transcript, and Shift+Tab comes back on the same row.
        function test_tabIntoTheListReachesARowsAskButton() {
            testSetup.commit(3)
            tryVerify(() => list.list.itemAtIndex(2) !== null)
            enterFromBefore()
            const row = keyRow()
            verify(row.canAsk && row.isFocused, "a row has the keyboard")
            verify(row === list.list.itemAtIndex(2))
            verify(row.cluster && row.cluster.visible)
            keyClick(Qt.Key_Tab)
            compare(focusName(), "desktop.row.ask")
            verify(row.cluster && row.cluster.visible)
            keyClick(Qt.Key_Space)
            compare(window.asked.length, 1)
            compare(window.asked[0].id, row.rowID)
            keyClick(Qt.Key_Tab)
            compare(focusName(), "desktop.jumpToLatest")
            keyClick(Qt.Key_Tab)
            verify(after.activeFocus)
            tryVerify(() => row.cluster === null)
            before.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Tab)
            tryVerify(() => keyRow() === row)
            keyClick(Qt.Key_Backtab)
            verify(before.activeFocus)
        }

        function test_busyAssistantMakesEveryRowBusy() {
            testSetup.commit(2)
            tryVerify(() => list.list.itemAtIndex(0) !== null)
            verify(!list.list.itemAtIndex(0).isBusy)
            fakeAssistant.chat.canSend = false
            verify(list.list.itemAtIndex(0).isBusy)
            fakeAssistant.chat.canSend = true
            fakeAssistant.account.pendingDeletionAt = "2026-12-31"
            verify(list.list.itemAtIndex(1).isBusy)
            fakeAssistant.account.pendingDeletionAt = null
        }
    }
}
