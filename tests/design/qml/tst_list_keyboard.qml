import QtQuick
import QtQuick.Controls.Basic
import QtTest
import QuorDesign

// A list that is one Tab stop and hands the keyboard to its rows: twenty rows of 60 points in a
// view five rows high, each with two action buttons, a pill drawn over the list's corner and
// Tab stops before and after it.
Item {
    id: window
    width: 400
    height: 400

    ListModel { id: rows }

    Item {
        id: before
        objectName: "before"
        width: 10
        height: 10
        activeFocusOnTab: true
    }

    Component {
        id: stageComponent
        Item {
            readonly property alias keyboard: keyboard
            readonly property alias list: list
            readonly property alias pill: pill
            y: 20
            width: 300
            height: 300

            IceListKeyboard {
                id: keyboard
                view: list
            }

            ListView {
                id: list
                anchors.fill: parent
                clip: true
                model: rows
                activeFocusOnTab: true
                keyNavigationEnabled: false
                currentIndex: -1
                boundsBehavior: Flickable.StopAtBounds

                delegate: Rectangle {
                    id: row
                    required property string name
                    required property bool askable
                    property int actionCount: 2
                    objectName: name
                    width: ListView.view.width
                    height: 60
                    color: activeFocus ? "lightblue" : "white"
                    IceListKeyboard.role: askable ? IceListKeyboard.Row : IceListKeyboard.None
                    IceListKeyboard.key: name

                    // Holds the keyboard when the focused action goes, as a Loader does.
                    FocusScope {
                        id: scope
                        anchors.right: parent.right
                        width: actions.implicitWidth
                        height: actions.implicitHeight
                        visible: row.activeFocus || scope.activeFocus
                        Row {
                            id: actions
                            Repeater {
                                model: row.actionCount
                                Button {
                                    required property int index
                                    objectName: row.name + (index === 0 ? ".first" : ".second")
                                    text: objectName
                                    focusPolicy: Qt.NoFocus
                                    IceListKeyboard.role: IceListKeyboard.Action
                                }
                            }
                        }
                    }
                    // Takes the keyboard but is neither the row nor one of its actions.
                    TextInput {
                        objectName: row.name + ".undeclared"
                        x: 4
                        width: 40
                        height: 20
                    }
                }
            }

            // Drawn over the list, after it in the Tab order.
            Button {
                id: pill
                objectName: "pill"
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                text: "Latest"
                focusPolicy: Qt.TabFocus
            }
        }
    }

    // Where the list goes, between the two in the Tab order.
    Item { id: slot }

    Item {
        id: after
        objectName: "after"
        y: 330
        width: 10
        height: 10
        activeFocusOnTab: true
    }

    TestCase {
        name: "IceListKeyboard"
        when: windowShown

        property var stage: null
        property var keyboard: null
        property var list: null
        property var pill: null

        function init() {
            rows.clear()
            for (let i = 0; i < 20; ++i)
                rows.append({ name: "row" + i, askable: true })
            stage = createTemporaryObject(stageComponent, slot)
            keyboard = stage.keyboard
            list = stage.list
            pill = stage.pill
            list.positionViewAtEnd()
            before.forceActiveFocus(Qt.TabFocusReason)
            waitForRendering(list)
        }

        function focused() { return window.Window.activeFocusItem }
        function focusedName() { return focused() ? focused().objectName : "" }
        function keyName() { return keyboard.keyRow ? keyboard.keyRow.objectName : "" }
        function row(name) { return findChild(list.contentItem, name) }
        function inView(item) {
            const at = item.mapToItem(list, 0, 0)
            return at.y + item.height > 0 && at.y < list.height
        }
        function wholeInView(item) {
            const at = item.mapToItem(list, 0, 0)
            return at.y >= -0.5 && at.y + item.height <= list.height + 0.5
        }
        function enter() {
            keyClick(Qt.Key_Tab)
            tryVerify(() => keyboard.keyRow !== null, 2000, "a row takes the keyboard")
        }

        // Tab enters on the newest row in view and goes on through its actions, the pill when
        // it shows (it lies over the list) and out; Shift+Tab comes back the same way, entering
        // on the row's last action.
        function test_tabGoesThroughTheRowItsActionsAndOut_data() {
            return [{ tag: "pill shown", pill: true }, { tag: "pill hidden", pill: false }]
        }
        function test_tabGoesThroughTheRowItsActionsAndOut(data) {
            pill.visible = data.pill
            enter()
            compare(focusedName(), "row19")
            verify(keyboard.rowHasKeyboard)
            const forward = ["row19.first", "row19.second"].concat(data.pill ? ["pill"] : [])
                                                           .concat(["after"])
            for (const name of forward) {
                keyClick(Qt.Key_Tab)
                tryCompare(window, "currentFocus", name)
            }
            verify(!keyboard.rowHasKeyboard)
            const backward = (data.pill ? ["pill"] : []).concat(["row19.second", "row19.first",
                                                                 "row19", "before"])
            for (const name of backward) {
                keyClick(Qt.Key_Backtab)
                tryCompare(window, "currentFocus", name)
            }
            verify(keyboard.keyRow === null)
        }

        // Up and Down move between the rows, each scrolled into view; past either end nothing
        // moves.
        function test_arrowsMoveBetweenRows() {
            enter()
            keyClick(Qt.Key_Down)
            compare(focusedName(), "row19", "no row after the last")
            for (let i = 18; i >= 10; --i) {
                keyClick(Qt.Key_Up)
                compare(focusedName(), "row" + i)
                verify(wholeInView(focused()), "row" + i + " in view")
            }
            keyClick(Qt.Key_Tab)
            compare(focusedName(), "row10.first")
            keyClick(Qt.Key_Down)
            compare(focusedName(), "row11", "from an action to the next row")
            list.positionViewAtBeginning()
            tryCompare(window, "currentFocus", "row4")
            for (let i = 3; i >= 0; --i)
                keyClick(Qt.Key_Up)
            compare(focusedName(), "row0")
            keyClick(Qt.Key_Up)
            compare(focusedName(), "row0", "no row before the first")
        }

        // The row that had the keyboard takes it again when Tab comes back while it is in view;
        // scrolled away, the keyboard goes to the nearest row in view, and Tab enters on the
        // newest row wholly in view.
        function test_theKeyboardStaysOnARowInView() {
            enter()
            keyClick(Qt.Key_Up)
            keyClick(Qt.Key_Up)
            compare(focusedName(), "row17")
            after.forceActiveFocus(Qt.TabFocusReason)
            before.forceActiveFocus(Qt.TabFocusReason)
            enter()
            compare(focusedName(), "row17", "back on the row it left")
            list.contentY = list.contentY - 200
            tryCompare(window, "currentFocus", "row16", 2000, "the row that went down: the lowest")
            verify(inView(focused()))
            list.contentY = 0
            tryCompare(window, "currentFocus", "row4")
            list.positionViewAtEnd()
            tryCompare(window, "currentFocus", "row15", 2000, "the row that went up: the highest")
            after.forceActiveFocus(Qt.TabFocusReason)
            list.contentY = list.contentY - 30
            before.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Tab)
            tryVerify(() => keyboard.keyRow !== null)
            verify(wholeInView(focused()))
        }

        // Tab back onto a row that had the keyboard and has since gone partly out of view
        // scrolls it wholly into view, clear of the pill, so its actions show with it.
        function test_tabBringsTheRowItEntersOnWhollyIntoView_data() {
            return [{ tag: "below", row: "row17", contentY: -150 },
                    { tag: "above", row: "row1", contentY: 90 }]
        }
        function test_tabBringsTheRowItEntersOnWhollyIntoView(data) {
            keyboard.coveredBelow = pill.height
            if (data.tag === "above") {
                list.contentY = 0
                waitForRendering(list)
            }
            enter()
            while (focusedName() !== data.row) {
                const before = focusedName()
                keyClick(Qt.Key_Up)
                verify(focusedName() !== before, "Up reached " + data.row)
            }
            after.forceActiveFocus(Qt.TabFocusReason)
            list.contentY = data.tag === "above" ? data.contentY : list.contentY + data.contentY
            waitForRendering(list)
            verify(inView(row(data.row)) && !wholeInView(row(data.row)), "partly out of view")
            before.forceActiveFocus(Qt.TabFocusReason)
            enter()
            compare(focusedName(), data.row, "back on the row it left")
            verify(wholeInView(focused()))
            verify(focused().mapToItem(list, 0, 0).y + focused().height <= list.height - pill.height + 0.5,
                   "clear of the pill drawn over the list")
        }

        // Rows arriving leave the keyboard where it is; a row removed under it hands it to the
        // row that takes its place, the last row's to the one before it.
        function test_rowsAddedAndRemovedUnderTheKeyboard() {
            enter()
            keyClick(Qt.Key_Up)
            keyClick(Qt.Key_Up)
            compare(focusedName(), "row17")
            rows.append({ name: "row20", askable: true })
            rows.insert(0, { name: "first", askable: true })
            wait(50)
            compare(focusedName(), "row17")
            verify(keyboard.rowHasKeyboard)
            rows.remove(18)
            tryCompare(window, "currentFocus", "row18")
            keyClick(Qt.Key_Tab)
            compare(focusedName(), "row18.first")
            rows.remove(18)
            tryCompare(window, "currentFocus", "row19", 2000, "from an action of a removed row")
            list.positionViewAtEnd()
            tryVerify(() => row("row20") !== null && inView(row("row20")))
            row("row20").forceActiveFocus(Qt.TabFocusReason)
            rows.remove(rows.count - 1)
            tryCompare(window, "currentFocus", "row19")
        }

        // Only the rows and their declared actions hold the keyboard: anything else inside the
        // list hands it back to its row, and a row that stops being one to its neighbour.
        function test_undeclaredItemsGiveTheKeyboardToARow() {
            enter()
            findChild(row("row19"), "row19.undeclared").forceActiveFocus(Qt.MouseFocusReason)
            tryCompare(window, "currentFocus", "row19")
            keyClick(Qt.Key_Tab)
            keyClick(Qt.Key_Tab)
            compare(focusedName(), "row19.second")
            // The actions go away under the keyboard.
            row("row19").actionCount = 0
            tryCompare(window, "currentFocus", "row19")
            rows.setProperty(19, "askable", false)
            tryVerify(() => keyName() !== "" && keyName() !== "row19")
            verify(inView(keyboard.keyRow))
        }

        // Without a row, and after holdOnView(), the list keeps the keyboard itself; Down then
        // enters the rows.
        function test_theListKeepsTheKeyboardWithoutARowOrWhenHeld() {
            for (let i = 0; i < rows.count; ++i)
                rows.setProperty(i, "askable", false)
            keyClick(Qt.Key_Tab)
            wait(50)
            verify(focused() === list)
            verify(!keyboard.rowHasKeyboard)
            rows.setProperty(19, "askable", true)
            wait(50)
            verify(focused() === list, "a new row does not take the keyboard")

            for (let i = 0; i < rows.count; ++i)
                rows.setProperty(i, "askable", true)
            keyClick(Qt.Key_Down)
            compare(focusedName(), "row19")
            keyboard.holdOnView()
            verify(!keyboard.rowHasKeyboard)
            wait(50)
            verify(focused() === list, "held on the list")
            list.contentY = list.contentY - 100
            wait(50)
            verify(focused() === list)
            keyClick(Qt.Key_Tab)
            compare(focusedName(), "pill")
            keyClick(Qt.Key_Backtab)
            tryCompare(window, "currentFocus", "row17.second", 2000,
                       "back in, held no more: on the newest row's last action")
        }
    }

    // The focused item's name, for tryCompare.
    readonly property string currentFocus: Window.activeFocusItem ? Window.activeFocusItem.objectName : ""
}
