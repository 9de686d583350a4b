import QtQuick
import QtQuick.Layouts
import QtTest
import QuorDesign

TestCase {
    id: testCase
    name: "Fields"
    when: windowShown
    visible: true
    width: 500
    height: 400

    Component {
        id: formComponent
        ColumnLayout {
            property alias email: email
            property alias password: password
            property alias focusState: focusState
            width: 400
            IceFocusState { id: focusState }
            IceTextField {
                id: email
                placeholder: "E-mail"
                systemImage: "envelope"
                kind: "email"
                focusState: focusState
                field: "email"
                fieldIdentifier: "login.email"
            }
            IceTextField {
                id: password
                placeholder: "Password"
                kind: "password"
                focusState: focusState
                field: "password"
                showPasswordLabel: "Show password"
                hidePasswordLabel: "Hide password"
                revealIdentifier: "login.reveal"
            }
        }
    }

    Component { id: searchComponent; IceSearchField { width: 300; prompt: "Search languages" } }
    Component { id: rowComponent; IceSelectableRow { width: 300 } }

    function test_revealNeedsPasswordAndBothLabels_data() {
        return [
            { tag: "password with both", kind: "password", show: "Show", hide: "Hide", reveal: true, secure: true },
            { tag: "password with one", kind: "password", show: "Show", hide: null, reveal: false, secure: true },
            { tag: "name with both", kind: "name", show: "Show", hide: "Hide", reveal: false, secure: false },
            { tag: "keyword with both", kind: "keyword", show: "Show", hide: "Hide", reveal: false, secure: false },
        ]
    }

    function test_revealNeedsPasswordAndBothLabels(data) {
        const form = createTemporaryObject(formComponent, testCase)
        const field = form.password
        field.kind = data.kind
        field.showPasswordLabel = data.show
        field.hidePasswordLabel = data.hide
        compare(field.showsReveal, data.reveal)
        compare(field.input.echoMode === TextInput.Password, data.secure)
    }

    function test_revealingKeepsTheTypedText() {
        const form = createTemporaryObject(formComponent, testCase)
        const field = form.password
        mouseClick(field.input)
        keyClick("s"); keyClick("3"); keyClick("c")
        compare(field.text, "s3c")
        const button = findChild(form, "login.reveal")
        compare(button.Accessible.name, "Show password")
        mouseClick(button)
        compare(field.input.echoMode, TextInput.Normal)
        compare(button.systemImage, "eye.slash")
        compare(button.Accessible.name, "Hide password")
        compare(field.text, "s3c")
        mouseClick(button)
        compare(field.input.echoMode, TextInput.Password)
        compare(field.text, "s3c")
    }

    function test_focusStateMovesFocusBothWays() {
        const form = createTemporaryObject(formComponent, testCase)
        form.focusState.current = "email"
        verify(form.email.input.activeFocus)
        compare(findChild(form.email, "fieldBox").border.color, IceColor.accent)
        mouseClick(form.password.input)
        compare(form.focusState.current, "password")
        compare(findChild(form.email, "fieldBox").border.color, IceColor.line)
        form.focusState.current = null
        verify(!form.password.input.activeFocus)
    }

    function test_errorBorderWinsOverFocus() {
        const form = createTemporaryObject(formComponent, testCase)
        form.email.error = "Enter a valid e-mail address."
        form.focusState.current = "email"
        compare(findChild(form.email, "fieldBox").border.color, IceColor.errorBorder)
        const error = form.email.errorLabel
        verify(error.visible)
        compare(error.color, IceColor.danger)
    }

    function test_longErrorWraps() {
        const form = createTemporaryObject(formComponent, testCase)
        form.email.error = "This error message is long enough that it has to wrap onto further lines under the box."
        const error = form.email.errorLabel
        waitForRendering(form)
        verify(error.lineCount > 1)
    }

    function test_inputStartsAtThePaddingWithoutIcon() {
        const form = createTemporaryObject(formComponent, testCase)
        const box = findChild(form.password, "fieldBox")
        waitForRendering(form)
        compare(form.password.input.mapToItem(box, 0, 0).x, 13)
        verify(form.email.input.mapToItem(findChild(form.email, "fieldBox"), 0, 0).x > 13)
        compare(box.height, 48)
        compare(form.email.input.objectName, "login.email")
    }

    function test_searchFieldShowsPromptUntilTyped() {
        const search = createTemporaryObject(searchComponent, testCase)
        compare(search.height, 44)
        const prompt = findChild(search, "prompt")
        verify(prompt.visible)
        compare(prompt.color, IceColor.secondaryOnWhite)
        mouseClick(search.input)
        keyClick("v")
        compare(search.text, "v")
        verify(!prompt.visible)
    }

    // A language's own name in a script the interface font has no shaping for is set in a font
    // that has; other names keep the interface font.
    function test_rowSetsEachNameInAFontForItsScript_data() {
        return [
            { tag: "Hindi", title: "हिन्दी", own: false },
            { tag: "Thai", title: "ไทย", own: false },
            { tag: "Vietnamese", title: "Tiếng Việt", own: true },
            { tag: "Russian", title: "Русский", own: true },
        ]
    }

    function test_rowSetsEachNameInAFontForItsScript(data) {
        const row = createTemporaryObject(rowComponent, testCase,
                                          { title: data.title, subtitle: "Hindi" })
        const title = findChild(row, "rowTitle")
        compare(title.font.family === IceTextStyle.bodyEmphasis.family, data.own)
        compare(title.font.pixelSize, IceTextStyle.bodyEmphasis.pixelSize)
        compare(findChild(row, "rowSubtitle").font.family, IceTextStyle.small.family)
    }

    // Where typing goes shows, and goes again with the keyboard.
    function test_searchFieldShowsItsFocus() {
        const search = createTemporaryObject(searchComponent, testCase)
        const ring = findChild(search, "focusRing")
        verify(ring)
        compare(ring.opacity, 0)
        search.input.forceActiveFocus(Qt.TabFocusReason)
        compare(ring.opacity, 1)
        verify(ring.width > search.width && ring.height > search.height)
        search.input.focus = false
        compare(ring.opacity, 0)
    }
}
