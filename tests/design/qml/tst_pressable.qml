import QtQuick
import QtQuick.Templates as T
import QtTest
import QuorDesign

// Return and Enter on a focused pressable control click it as Space does, once a press, taken
// before anything around it sees the key; a disabled control leaves the key to its parents. A
// screen reader's Press clicks every pressable control once, and a disabled one is heard as
// disabled and clicks nothing.
TestCase {
    id: testCase
    name: "Pressable"
    when: windowShown
    visible: true
    width: 400
    height: 300

    // A dialog's default: what a Return the control did not take would reach.
    Component {
        id: host
        Item {
            id: hostItem
            property int defaults: 0
            property alias button: button
            width: 200
            height: 100
            Keys.onReturnPressed: ++defaults
            Keys.onEnterPressed: ++defaults

            T.AbstractButton {
                id: button
                property int clicks: 0
                width: 100
                height: 40
                focusPolicy: Qt.StrongFocus
                IcePressable.returnKeys: true
                onClicked: ++clicks
            }
        }
    }

    // The design system's pressable controls all take the keys.
    Component { id: primary; IcePrimaryButton { text: "Go" } }
    Component { id: iconButton; IceIconButton { systemImage: "xmark"; accessibilityLabel: "Close" } }
    Component { id: row; IceSelectableRow { title: "English" } }
    Component { id: menuRow; IceMenuRow { title: "Settings" } }
    Component { id: outline; IceOutlineButton { text: "Reset" } }
    Component { id: secondary; IceSecondaryButton { text: "Cancel" } }
    Component { id: tall; IceTallButton { text: "Continue" } }
    Component { id: textButton; IceTextButton { text: "Forgot password" } }
    Component { id: confirm; IceDialogConfirmButton { text: "Delete" } }
    Component { id: language; IceLanguageButton { title: "English"; accessibilityLabel: "They speak" } }
    Component { id: mic; MicButton { accessibilityLabel: "Start" } }
    // A toggle: on or off, told through the accessible checkable state.
    Component {
        id: toggle
        IceIconButton {
            property bool on: false
            systemImage: "captions.bubble"
            accessibilityLabel: "Subtitles"
            Accessible.checkable: true
            Accessible.checked: on
            onClicked: on = !on
        }
    }
    Component {
        id: select
        IceSelect {
            label: "They speak"
            options: [{ id: "en", title: "English" }, { id: "vi", title: "Vietnamese" }]
            selectedID: "en"
        }
    }
    Component {
        id: tiles
        IceSizeTiles {
            options: [{ value: "s", label: "Small", sampleSize: 12, accessibilityIdentifier: "tile.s" },
                      { value: "l", label: "Large", sampleSize: 20, accessibilityIdentifier: "tile.l" }]
            selection: "s"
        }
    }

    SignalSpy { id: clicked; signalName: "clicked" }

    function focused(component) {
        const item = createTemporaryObject(component, testCase)
        const button = item.button ?? item
        button.forceActiveFocus(Qt.TabFocusReason)
        verify(button.activeFocus)
        return item
    }

    function test_returnAndEnterClickOncePerPress_data() {
        return [{ tag: "Return", key: Qt.Key_Return }, { tag: "Enter", key: Qt.Key_Enter }]
    }

    function test_returnAndEnterClickOncePerPress(data) {
        const item = focused(host)
        verify(keys.press(item.button, data.key, false), "the press is accepted")
        compare(item.button.clicks, 1)
        compare(item.defaults, 0, "the control takes the key before its dialog's default")
        keyRelease(data.key)
        keyClick(data.key)
        compare(item.button.clicks, 2)
        // A held key's repeats are taken, and click nothing.
        verify(keys.press(item.button, data.key, true))
        verify(keys.press(item.button, data.key, true))
        compare(item.button.clicks, 2)
        compare(item.defaults, 0)
    }

    // Strokes of Return as the X server stamps them: [press, marked a repeat, time in ms]. A held
    // key repeats as a release and a press of the same time; a busy window marks neither.
    function test_aHeldKeyClicksOncePerPress_data() {
        return [
            { tag: "held, its repeats read unmarked", clicks: 1, strokes: [
                [true, false, 1000], [false, false, 1660], [true, false, 1660],
                [false, false, 1693], [true, false, 1693], [false, false, 1726],
                [true, false, 1726], [false, false, 3500]] },
            { tag: "held, its repeats marked", clicks: 1, strokes: [
                [true, false, 1000], [false, true, 1660], [true, true, 1660],
                [false, true, 1693], [true, true, 1693], [false, false, 3500]] },
            { tag: "held, some repeats read unmarked", clicks: 1, strokes: [
                [true, false, 1000], [false, true, 1660], [true, true, 1660],
                [false, false, 1693], [true, false, 1693], [false, true, 1726],
                [true, true, 1726], [false, false, 3500]] },
            { tag: "two quick taps", clicks: 2, strokes: [
                [true, false, 1000], [false, false, 1080], [true, false, 1200],
                [false, false, 1260]] },
            { tag: "a tap and a press in its millisecond", clicks: 2, strokes: [
                [true, false, 1000], [false, false, 1010], [true, false, 1010],
                [false, false, 1020]] },
            { tag: "a long press and another a second later", clicks: 2, strokes: [
                [true, false, 1000], [false, false, 1900], [true, false, 2900],
                [false, false, 2950]] },
        ]
    }

    function test_aHeldKeyClicksOncePerPress(data) {
        const item = focused(host)
        for (const [press, repeat, time] of data.strokes)
            keys.stroke(item.button, press, Qt.Key_Return, repeat, time)
        compare(item.button.clicks, data.clicks)
        compare(item.defaults, 0)
        // The next press after the key was let go clicks again.
        keys.stroke(item.button, true, Qt.Key_Return, false, 10000)
        keys.stroke(item.button, false, Qt.Key_Return, false, 10050)
        compare(item.button.clicks, data.clicks + 1)
    }

    function test_spaceStillClicks() {
        const item = focused(host)
        keyClick(Qt.Key_Space)
        compare(item.button.clicks, 1)
    }

    function test_otherKeysPassOn() {
        const item = focused(host)
        let escapes = 0
        item.Keys.escapePressed.connect(() => ++escapes)
        keyClick(Qt.Key_Escape)
        compare(escapes, 1)
        compare(item.button.clicks, 0)
    }

    function test_switchedOffLeavesTheKeyToItsParent() {
        const item = focused(host)
        item.button.IcePressable.returnKeys = false
        keys.press(item.button, Qt.Key_Return, false)
        compare(item.button.clicks, 0)
        compare(item.defaults, 1)
    }

    function test_designSystemControlsPressOnReturn_data() {
        return [
            { tag: "primary button", component: primary },
            { tag: "icon button", component: iconButton },
            { tag: "selectable row", component: row },
            { tag: "menu row", component: menuRow },
        ]
    }

    function test_designSystemControlsPressOnReturn(data) {
        const control = focused(data.component)
        clicked.clear()
        clicked.target = control
        keyClick(Qt.Key_Return)
        keyClick(Qt.Key_Enter)
        compare(clicked.count, 2)
        // Disabled, it lets the keyboard go and clicks no more.
        control.enabled = false
        keyClick(Qt.Key_Return)
        compare(clicked.count, 2)
    }

    function test_sizeTileChosenByReturn() {
        const row = createTemporaryObject(tiles, testCase)
        const large = findChild(row, "tile.l")
        large.forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Return)
        compare(row.selection, "l")
    }

    function pressables() {
        return [
            { tag: "primary button", component: primary },
            { tag: "outline button", component: outline },
            { tag: "secondary button", component: secondary },
            { tag: "tall button", component: tall },
            { tag: "text button", component: textButton },
            { tag: "dialog confirm button", component: confirm },
            { tag: "icon button", component: iconButton },
            { tag: "language button", component: language },
            { tag: "selectable row", component: row },
            { tag: "menu row", component: menuRow },
            { tag: "microphone button", component: mic },
        ]
    }

    function test_screenReaderPressClicksOnce_data() {
        return pressables()
    }

    function test_screenReaderPressClicksOnce(data) {
        const control = createTemporaryObject(data.component, testCase)
        clicked.clear()
        clicked.target = control
        verify(reader.act(control, "Press"), "offers Press: " + reader.actions(control))
        compare(clicked.count, 1)
        verify(reader.heardEnabled(control))
        verify(!reader.actions(control).includes("Toggle"), "a plain button has no Toggle")
        control.enabled = false
        reader.act(control, "Press")
        compare(clicked.count, 1, "a disabled control's Press clicks nothing")
    }

    // Drawn dimmed, heard as disabled; and heard again as enabled once it is.
    function test_disabledHeardAsDisabled_data() {
        return pressables().concat([{ tag: "select", component: select }])
    }

    function test_dimmedIconButtonHeardAsDisabled() {
        const control = createTemporaryObject(iconButton, testCase, { looksDisabled: true })
        verify(!reader.heardEnabled(control))
        control.looksDisabled = false
        verify(reader.heardEnabled(control))
    }

    function test_disabledHeardAsDisabled(data) {
        const control = createTemporaryObject(data.component, testCase, { enabled: false })
        verify(!reader.heardEnabled(control))
        control.enabled = true
        verify(reader.heardEnabled(control))
    }

    function test_screenReaderTogglesAToggle_data() {
        return [{ tag: "Press", action: "Press" }, { tag: "Toggle", action: "Toggle" }]
    }

    function test_screenReaderTogglesAToggle(data) {
        const control = createTemporaryObject(toggle, testCase)
        verify(reader.act(control, data.action), "offers " + data.action + ": " + reader.actions(control))
        compare(control.on, true)
        reader.act(control, data.action)
        compare(control.on, false)
    }

    // Any button, also one that is not the design system's, and a switch: pressed as clicked.
    Component {
        id: plainButton
        T.AbstractButton {
            property int clicks: 0
            width: 40
            height: 40
            Accessible.name: "Retry"
            onClicked: ++clicks
        }
    }
    Component {
        id: plainSwitch
        T.Switch {
            property int toggles: 0
            width: 40
            height: 40
            Accessible.name: "Show the original"
            onToggled: ++toggles
        }
    }

    function test_screenReaderPressesAnyButton() {
        const button = createTemporaryObject(plainButton, testCase)
        verify(reader.act(button, "Press"), "offers Press: " + reader.actions(button))
        compare(button.clicks, 1)
    }

    function test_screenReaderTurnsASwitch_data() {
        return [{ tag: "Press", action: "Press" }, { tag: "Toggle", action: "Toggle" }]
    }

    function test_screenReaderTurnsASwitch(data) {
        const control = createTemporaryObject(plainSwitch, testCase)
        verify(reader.act(control, data.action), "offers " + data.action + ": " + reader.actions(control))
        compare(control.checked, true)
        compare(control.toggles, 1, "as a click, it tells it turned")
        control.enabled = false
        reader.act(control, data.action)
        compare(control.checked, true)
    }

    function test_screenReaderChoosesASizeTile() {
        const row = createTemporaryObject(tiles, testCase)
        verify(reader.act(findChild(row, "tile.l"), "Press"))
        compare(row.selection, "l")
    }

    function test_screenReaderOpensASelect() {
        const control = createTemporaryObject(select, testCase)
        verify(reader.act(control, "Press"), "offers Press: " + reader.actions(control))
        tryCompare(control, "isOpen", true)
    }

    function test_selectOpensOnReturnAndEnter_data() {
        return [{ tag: "Return", key: Qt.Key_Return }, { tag: "Enter", key: Qt.Key_Enter }]
    }

    function test_selectOpensOnReturnAndEnter(data) {
        const control = focused(select)
        verify(keys.press(control, data.key, false))
        tryCompare(control, "isOpen", true)
    }

    function test_menuRowOfASelectChosenByScreenReader() {
        const control = createTemporaryObject(select, testCase)
        let picked = ""
        control.selected.connect((id) => picked = id)
        control.openMenu()
        tryCompare(control, "isOpen", true)
        verify(reader.act(control.menu.itemAt(1), "Press"), "offers Press: " + reader.actions(control.menu.itemAt(1)))
        tryCompare(control, "isOpen", false)
        tryVerify(() => picked === "vi")
    }

    Component {
        id: card
        Rectangle {
            width: 300
            height: 200
            Accessible.role: Accessible.Grouping
            Accessible.name: "Card"
            Column {
                Text { text: "Plain words" }
                Item {
                    width: 10
                    height: 10
                    Text { text: "<b>Nested</b> words" }
                }
                Text { text: "Hidden words"; visible: false }
                IcePrimaryButton { text: "Go" }
            }
        }
    }

    // A view's plain texts are heard where they are drawn, as static text; a control's own
    // label is said by the control and is not heard again beside it.
    function test_plainTextsAreHeardInTheirContainer() {
        const control = createTemporaryObject(card, testCase)
        const heard = reader.heardChildren(control)
        const staticText = String(Accessible.StaticText)
        compare(heard.length, 3, heard)
        compare(heard[0], staticText + ":Plain words")
        compare(heard[1], staticText + ":Nested words")
        compare(heard[2], String(Accessible.Button) + ":Go")
        const button = control.children[0].children[3]
        compare(reader.heardChildren(button).length, 0, reader.heardChildren(button))
    }
}
