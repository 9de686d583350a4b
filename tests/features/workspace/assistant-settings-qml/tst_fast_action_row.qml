import QtQuick
import QtTest
import QuorDesign
import QuorFeatures.Assistant

TestCase {
    id: testCase
    name: "FastActionRow"
    when: windowShown
    visible: true
    width: 640
    height: 200

    Binding { target: Texts; property: "localizer"; value: testLocalizer }

    Component {
        id: rowComponent
        FastActionRow {
            width: 600
            action: ({ id: "a", icon: "lightbulb", name: "Tip", prompt: "p", enabled: false })
            displayName: "Tip"
        }
    }
    SignalSpy { id: toggledSpy; signalName: "toggled" }

    function make(props) {
        const row = createTemporaryObject(rowComponent, testCase, props)
        verify(row)
        toggledSpy.clear()
        toggledSpy.target = row
        return row
    }

    function test_movesOfferedOnlyWhereTheyLead_data() {
        return [
            { tag: "first", up: false, down: true, expected: ["desktop.ai.moveDown"] },
            { tag: "middle", up: true, down: true, expected: ["desktop.ai.moveUp", "desktop.ai.moveDown"] },
            { tag: "last", up: true, down: false, expected: ["desktop.ai.moveUp"] },
            { tag: "single", up: false, down: false, expected: [] },
        ]
    }
    function test_movesOfferedOnlyWhereTheyLead(data) {
        const row = make({ canMoveUp: data.up, canMoveDown: data.down })
        compare(row.moveActions, data.expected)
        const up = signalSpyFor(row, "moveUp")
        const down = signalSpyFor(row, "moveDown")
        row.toggle.forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Up, Qt.AltModifier)
        keyClick(Qt.Key_Down, Qt.AltModifier)
        compare(up.count, data.up ? 1 : 0)
        compare(down.count, data.down ? 1 : 0)
    }

    Component { id: spyComponent; SignalSpy {} }
    function signalSpyFor(target, signal) {
        return createTemporaryObject(spyComponent, testCase, { target: target, signalName: signal })
    }

    function test_switchReportsAndShowsOnlyWhatItIsGiven() {
        const row = make()
        verify(!row.toggle.checked)
        mouseClick(row.toggle)
        compare(toggledSpy.count, 1)
        compare(toggledSpy.signalArguments[0][0], true)
        verify(!row.toggle.checked, "the row shows the new value only from an updated action")
        row.action = { id: "a", icon: "lightbulb", name: "Tip", prompt: "p", enabled: true }
        verify(row.toggle.checked)
    }

    function test_labelsTheDividerAndTheIcon() {
        const row = make({ displayName: "Issue #4 <b>bold</b>", showsDivider: false,
                           action: { id: "a", icon: "no-such-icon", name: "x", prompt: "p", enabled: true } })
        compare(row.Accessible.name, "", "a name with # leaves the row unlabelled")
        compare(row.toggle.Accessible.name, "Use Issue #4 <b>bold</b>")
        compare(row.deleteButton.Accessible.name, "Delete Issue #4 <b>bold</b>")
        // Each row's edit button names its own action.
        compare(row.editButton.Accessible.name, "Edit Issue #4 <b>bold</b>")
        const name = findChild(row, "rowName")
        compare(name.textFormat, Text.PlainText)
        compare(name.text, "Issue #4 <b>bold</b>")
        compare(name.maximumLineCount, 1)
        compare(findChild(row, "rowHint").text, testSetup.text("desktop.ai.tokenHint"))
        verify(!findChild(row, "rowDivider").visible)
        compare(findChild(row, "iconSymbol").name, "sparkles")
        compare(row.height, 66)
        compare(row.AccessibilityID.id, "desktop.ai.row")
    }

    function test_editAndDeleteTakeTheKeyboardWithAVisibleRing() {
        const row = make()
        const edits = signalSpyFor(row, "edit")
        const deletes = signalSpyFor(row, "deleteRequested")
        row.toggle.forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Tab)
        verify(row.editButton.activeFocus)
        verify(findChild(row.editButton, "focusRing").opacity > 0)
        keyClick(Qt.Key_Space)
        keyClick(Qt.Key_Tab)
        verify(row.deleteButton.activeFocus)
        keyClick(Qt.Key_Space)
        compare(edits.count, 1)
        compare(deletes.count, 1)
    }
}
