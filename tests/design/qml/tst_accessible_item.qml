import QtQuick
import QtQuick.Controls.Basic as Basic
import QtQuick.Templates as T
import QtTest
import QuorDesign

// What a screen reader hears through the design system's accessible items, once it has connected
// (Qt Quick's controls set their own role then): a password edit gives out only its bullets and
// keeps its name, a picker is a combo box with its value, a toggle a check box with its state, a
// dimmed menu entry is disabled, and a container's texts are heard without the ignored ones and
// the icon glyphs. A Qt other than the one built against keeps Qt Quick's own interfaces.
TestCase {
    id: testCase
    name: "AccessibleItem"
    when: windowShown
    visible: true
    width: 480
    height: 400

    readonly property int comboBox: 0x2E
    readonly property int checkBox: 0x2C
    readonly property int pane: 0x10

    Component {
        id: passwordField
        IceTextField {
            kind: "password"
            placeholder: "Password"
            showPasswordLabel: "Show password"
            hidePasswordLabel: "Hide password"
        }
    }
    Component { id: emailField; IceTextField { kind: "email"; placeholder: "E-mail" } }
    Component {
        id: select
        IceSelect {
            label: "Interface language"
            options: [{ id: "en", title: "English" }, { id: "vi", title: "Tiếng Việt" }]
            selectedID: "vi"
        }
    }
    Component {
        id: toggle
        T.AbstractButton {
            property bool isOn: false
            width: 40
            height: 40
            IceAccessible.role: Accessible.CheckBox
            Accessible.name: "Microphone"
            Accessible.checkable: true
            Accessible.checked: isOn
        }
    }
    Component {
        id: menu
        Basic.Menu {
            Basic.MenuItem { text: "Settings" }
            Basic.MenuItem { text: "Check for updates"; enabled: false }
        }
    }
    Component {
        id: container
        Column {
            Accessible.role: Accessible.Grouping
            Accessible.name: "Language bar"
            Text { text: "They speak"; Accessible.ignored: true }
            IceSymbol { name: "xmark" }
            Text { text: "\ue0e1" }
            Text { text: "Hello there" }
            Text { text: "E-mail"; Accessible.role: Accessible.StaticText }
            Item {
                Accessible.ignored: true
                width: 10
                height: 10
                Text { text: "under an ignored item" }
            }
        }
    }
    Component {
        id: texts
        Column {
            Accessible.role: Accessible.Pane
            Text { text: "One" }
            Text { text: "Two" }
            Text { text: "Three" }
        }
    }
    Component {
        id: declared
        Item {
            Accessible.role: Accessible.Pane
            IceAccessible.role: Accessible.ComboBox
        }
    }

    // Made, then heard as a screen reader that connects hears it.
    function made(component) {
        const object = createTemporaryObject(component, testCase)
        reader.activate()
        return object
    }

    function test_aPasswordEditGivesOutOnlyItsBullets() {
        const field = made(passwordField)
        field.text = "probe-Secret-42"
        const heard = reader.heard(field.input)
        verify(heard.password)
        compare(heard.name, "Password")
        for (const kind of ["name", "description", "value", "text"])
            verify(!heard[kind].includes("Secret"), kind + ": " + heard[kind])
        compare(heard.text, field.input.displayText)
        compare(heard.text.length, "probe-Secret-42".length)
        // Shown, the field draws what was typed, and the reader hears that.
        field.isRevealed = true
        compare(reader.heard(field.input).text, "probe-Secret-42")
    }

    function test_anEmailEditReadsAsTyped() {
        const field = made(emailField)
        field.text = "road@example.com"
        const heard = reader.heard(field.input)
        verify(!heard.password)
        compare(heard.name, "E-mail")
        compare(heard.text, "road@example.com")
    }

    function test_aPickerIsAComboBoxWithItsValue() {
        const picker = made(select)
        let heard = reader.heard(picker)
        compare(heard.role, comboBox)
        compare(heard.name, "Interface language")
        compare(heard.value, "Tiếng Việt")
        compare(heard.text, "Tiếng Việt")
        picker.selectedID = "en"
        compare(reader.heard(picker).value, "English")
    }

    function test_aToggleIsACheckBoxWithItsState() {
        const button = made(toggle)
        let heard = reader.heard(button)
        compare(heard.role, checkBox)
        verify(heard.checkable)
        verify(!heard.checked)
        button.isOn = true
        verify(reader.heard(button).checked)
    }

    // Open, a menu holds its entries, a dimmed one disabled.
    function test_aDimmedMenuEntryIsDisabled() {
        const open = createTemporaryObject(menu, testCase)
        open.open()
        tryCompare(open, "opened", true)
        reader.activate()
        verify(!reader.heard(open.itemAt(0)).disabled)
        verify(reader.heard(open.itemAt(1)).disabled)
        // Nothing in it has a role AT-SPI knows no name for (the scroll indicator of its list).
        const popup = open.contentItem.parent
        const heard = reader.heardChildren(popup).concat(reader.heardChildren(open.contentItem))
        verify(!heard.some(child => child.startsWith("39:") || child.startsWith("0:")),
               JSON.stringify(heard))
    }

    function test_aContainerHearsItsTextsButNotTheIgnoredOnesOrGlyphs() {
        const bar = made(container)
        compare(reader.heardChildren(bar), ["41:Hello there", "41:E-mail"])
    }

    function test_theChildAtAPointIsTheChildHeardThere() {
        const column = made(texts)
        compare(reader.heardChildren(column).length, 3)
        compare(reader.childAtCentres(column), [true, true, true])
    }

    function test_anotherQtKeepsQtQuicksOwnInterfaces() {
        ignoreWarning(/Qt 6\.3\.9 is running, the design system was built against Qt/)
        verify(!reader.reinstall("6.3.9"))
        const item = createTemporaryObject(declared, testCase)
        compare(reader.heard(item).role, pane)
        verify(reader.reinstall(reader.builtQt()))
        const again = createTemporaryObject(declared, testCase)
        compare(reader.heard(again).role, comboBox)
    }
}
