import QtQuick
import QtTest
import QuorDesign

// What a screen reader hears of each control: its visible text, or the label it is given where it
// shows none; never its identifier, which only finds it. The name follows the text.
TestCase {
    id: testCase
    name: "AccessibleNames"
    when: windowShown
    visible: true
    width: 480
    height: 400

    Component { id: primary; IcePrimaryButton { AccessibilityID.id: "probe.primary" } }
    Component { id: outline; IceOutlineButton { AccessibilityID.id: "probe.outline" } }
    Component { id: secondary; IceSecondaryButton { AccessibilityID.id: "probe.secondary" } }
    Component { id: tall; IceTallButton { AccessibilityID.id: "probe.tall" } }
    Component { id: textButton; IceTextButton { AccessibilityID.id: "probe.text" } }
    Component { id: confirmButton; IceDialogConfirmButton { AccessibilityID.id: "probe.confirm" } }
    Component { id: iconButton; IceIconButton { systemImage: "xmark"; AccessibilityID.id: "probe.icon" } }
    Component { id: selectableRow; IceSelectableRow { AccessibilityID.id: "probe.row" } }
    Component { id: menuRow; IceMenuRow { AccessibilityID.id: "probe.menuRow" } }
    Component { id: languageButton; IceLanguageButton { title: "English"; AccessibilityID.id: "probe.language" } }
    Component { id: chip; IceChip { AccessibilityID.id: "probe.chip" } }
    Component { id: notice; IceNoticeCard { AccessibilityID.id: "probe.notice" } }
    Component {
        id: select
        IceSelect {
            identifier: "probe.select"
            options: [{ id: "en", title: "English" }, { id: "vi", title: "Tiếng Việt" }]
            selectedID: "en"
        }
    }
    Component { id: searchField; IceSearchField { AccessibilityID.id: "probe.search" } }
    Component { id: textField; IceTextField { fieldIdentifier: "probe.field" } }
    Component {
        id: passwordField
        IceTextField {
            kind: "password"
            fieldIdentifier: "probe.password"
            showPasswordLabel: "Show password"
            hidePasswordLabel: "Hide password"
        }
    }
    Component {
        id: tiles
        IceSizeTiles {
            options: [{ value: "s", label: "Small", sampleSize: 12, accessibilityIdentifier: "probe.tile.s" },
                      { value: "l", label: "Large", sampleSize: 20, accessibilityIdentifier: "probe.tile.l" }]
            selection: "s"
        }
    }
    Component {
        id: toolbar
        IceToolbar { titleIdentifier: "probe.title"; backIdentifier: "probe.back"; backLabel: "Back" }
    }
    Component {
        id: dialog
        IceConfirmDialog {
            width: 400
            height: 300
            identifier: "probe.dialog"
            cancel: "Cancel"
            confirm: "Delete"
            isPresented: true
        }
    }

    // `text` is the property the caller writes; `named` the item whose name is read (the
    // control itself unless said otherwise).
    function test_nameIsWhatTheControlShows_data() {
        return [
            { tag: "primary", component: primary, text: "text" },
            { tag: "outline", component: outline, text: "text" },
            { tag: "secondary", component: secondary, text: "text" },
            { tag: "tall", component: tall, text: "text" },
            { tag: "text button", component: textButton, text: "text" },
            { tag: "dialog confirm", component: confirmButton, text: "text" },
            { tag: "icon button", component: iconButton, text: "accessibilityLabel" },
            { tag: "selectable row", component: selectableRow, text: "title" },
            { tag: "menu row", component: menuRow, text: "title" },
            { tag: "language button", component: languageButton, text: "accessibilityLabel" },
            { tag: "chip", component: chip, text: "text" },
            { tag: "notice card", component: notice, text: "message" },
            { tag: "select", component: select, text: "label" },
            { tag: "search field", component: searchField, text: "prompt", named: "input" },
            { tag: "text field", component: textField, text: "placeholder", named: "input" },
            { tag: "toolbar back", component: toolbar, text: "backLabel", named: "probe.back" },
            { tag: "toolbar title", component: toolbar, text: "title", named: "probe.title" },
            { tag: "dialog", component: dialog, text: "title", named: "card" },
        ]
    }

    function test_nameIsWhatTheControlShows(data) {
        const control = createTemporaryObject(data.component, testCase)
        verify(control)
        control[data.text] = "Sign in"
        const named = !data.named ? control
                    : control[data.named] ?? findChild(control, data.named)
        verify(named, "no item " + data.named)
        compare(named.Accessible.name, "Sign in")
        control[data.text] = "Đăng nhập"
        compare(named.Accessible.name, "Đăng nhập")
    }

    // Nothing shown and no label given: the name stays empty rather than becoming the
    // identifier.
    function test_identifierIsNeverTheName_data() {
        return [
            { tag: "primary", component: primary, id: "probe.primary" },
            { tag: "icon button", component: iconButton, id: "probe.icon" },
            { tag: "selectable row", component: selectableRow, id: "probe.row" },
            { tag: "chip", component: chip, id: "probe.chip" },
        ]
    }

    function test_identifierIsNeverTheName(data) {
        const control = createTemporaryObject(data.component, testCase)
        compare(control.objectName, data.id)
        compare(control.Accessible.name, "")
    }

    function test_sizeTilesAreNamedByTheirLabels() {
        const row = createTemporaryObject(tiles, testCase)
        compare(findChild(row, "probe.tile.s").Accessible.name, "Small")
        compare(findChild(row, "probe.tile.l").Accessible.name, "Large")
        row.options = [{ value: "s", label: "Nhỏ", sampleSize: 12, accessibilityIdentifier: "probe.tile.s" }]
        compare(findChild(row, "probe.tile.s").Accessible.name, "Nhỏ")
    }

    // Qt reports a password edit's name empty so that nothing of it is read out; the label the
    // field shows goes in its description, and the reveal button is named by what it does.
    function test_passwordFieldCarriesItsLabel() {
        const field = createTemporaryObject(passwordField, testCase, { placeholder: "Password" })
        compare(field.input.objectName, "probe.password")
        compare(field.input.Accessible.description, "Password")
        compare(field.revealButton.Accessible.name, "Show password")
        field.placeholder = "Mật khẩu"
        compare(field.input.Accessible.description, "Mật khẩu")
    }

    // The error is said before the label, one sentence each: one full stop between them, whether
    // or not the error ends with its own.
    function test_anErrorAndTheLabelAreTwoSentences_data() {
        return [
            { tag: "with its own stop", error: "The passwords do not match.",
              said: "The passwords do not match. Confirm password" },
            { tag: "without", error: "Too short", said: "Too short. Confirm password" },
            { tag: "no error", error: null, said: "Confirm password" },
        ]
    }

    function test_anErrorAndTheLabelAreTwoSentences(data) {
        const field = createTemporaryObject(passwordField, testCase,
                                            { placeholder: "Confirm password", error: data.error })
        compare(field.input.Accessible.description, data.said)
    }

    function test_selectableRowReadsItsTitleThenItsSubtitle() {
        const choice = createTemporaryObject(selectableRow, testCase, { title: "Tiếng Việt" })
        compare(choice.Accessible.name, "Tiếng Việt")
        choice.subtitle = "Vietnamese"
        compare(choice.Accessible.name, "Tiếng Việt, Vietnamese")
        choice.subtitle = null
        compare(choice.Accessible.name, "Tiếng Việt")
    }

    function test_languageButtonWithoutLabelIsNamedByItsLanguage() {
        const button = createTemporaryObject(languageButton, testCase)
        compare(button.Accessible.name, "English")
        button.accessibilityLabel = "They speak"
        compare(button.Accessible.name, "They speak")
    }
}
