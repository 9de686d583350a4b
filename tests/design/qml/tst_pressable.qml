import QtQuick
import QtQuick.Templates as T
import QtTest
import QuorDesign

// Return and Enter on a focused pressable control click it as Space does, once a press, taken
// before anything around it sees the key; a disabled control leaves the key to its parents.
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
}
