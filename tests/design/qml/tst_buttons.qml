import QtQuick
import QtQuick.Templates as T
import QtTest
import QuorDesign

TestCase {
    id: testCase
    name: "Buttons"
    when: windowShown
    visible: true
    width: 400
    height: 300

    Component { id: primary; IcePrimaryButton { text: "Continue" } }
    Component { id: outline; IceOutlineButton { text: "Later" } }
    Component { id: secondary; IceSecondaryButton { text: "Cancel" } }
    Component { id: tall; IceTallButton { text: "Start" } }
    Component { id: textButton; IceTextButton { text: "Forgot?" } }

    function test_minimumHeights_data() {
        return [
            { tag: "primary", component: primary, height: 48 },
            { tag: "outline", component: outline, height: 46 },
            { tag: "secondary", component: secondary, height: 44 },
            { tag: "tall", component: tall, height: 52 },
            { tag: "text", component: textButton, height: 44 },
        ]
    }

    function test_minimumHeights(data) {
        const button = createTemporaryObject(data.component, testCase)
        compare(button.height, data.height)
    }

    function test_twoLineLabelGrowsTheButton() {
        const button = createTemporaryObject(primary, testCase,
            { width: 120, text: "A label long enough to need more than two lines here" })
        verify(button.height > 48)
    }

    function test_loadingPrimaryKeepsItsSizeAndHidesTheLabel() {
        const idle = createTemporaryObject(primary, testCase, { text: "Sign in with e-mail" })
        const loading = createTemporaryObject(primary, testCase,
            { text: "Sign in with e-mail", isLoading: true, enabled: false })
        compare(loading.implicitWidth, idle.implicitWidth)
        compare(loading.implicitHeight, idle.implicitHeight)
        const label = findChild(loading, "label")
        compare(label.opacity, 0)
        verify(findChild(loading, "spinner").visible)
        verify(!findChild(idle, "spinner").visible)
        compare(loading.opacity, 0.6)
    }

    function test_pressedFills() {
        const normal = createTemporaryObject(primary, testCase)
        compare(normal.background.color, IceColor.accent)
        mousePress(normal)
        compare(normal.background.color, IceColor.accentPressed)
        mouseRelease(normal)

        const destructive = createTemporaryObject(primary, testCase, { isDestructive: true })
        mousePress(destructive)
        verify(destructive.down)
        compare(destructive.background.color, IceColor.danger)
        mouseRelease(destructive)
    }

    function test_pressedAndDisabledOpacity_data() {
        return [
            { tag: "outline", component: outline, pressed: 0.75, disabled: 0.6 },
            { tag: "secondary", component: secondary, pressed: 0.75, disabled: 0.6 },
            { tag: "text", component: textButton, pressed: 0.6, disabled: 0.45 },
        ]
    }

    function test_pressedAndDisabledOpacity(data) {
        const button = createTemporaryObject(data.component, testCase)
        compare(button.opacity, 1)
        button.down = true
        compare(button.opacity, data.pressed)
        button.enabled = false
        compare(button.opacity, data.disabled)
    }

    function test_tallButtonsShowTheirPressDifferently() {
        const filled = createTemporaryObject(tall, testCase, { kind: "filled" })
        filled.down = true
        compare(filled.opacity, 1)
        compare(filled.background.color, IceColor.accentPressed)

        const outlined = createTemporaryObject(tall, testCase, { kind: "outline" })
        outlined.down = true
        compare(outlined.opacity, 0.75)
        compare(outlined.background.color, IceColor.surface)
        compare(outlined.background.border.color, IceColor.micBorder)
        compare(findChild(outlined, "label").color, IceColor.accent)
    }

    function test_textButtonTakesClicksOverItsFullHeight() {
        const button = createTemporaryObject(textButton, testCase, { text: "Go" })
        const spy = createTemporaryObject(spyComponent, testCase, { target: button })
        verify(button.contentItem.implicitHeight < 30)
        mouseClick(button, button.width / 2, 1)
        mouseClick(button, button.width / 2, button.height - 1)
        compare(spy.count, 2)
    }

    function test_textButtonRoles_data() {
        return [
            { tag: "accent", role: "accent", color: IceColor.accent },
            { tag: "muted", role: "muted", color: IceColor.muted },
            { tag: "danger", role: "danger", color: IceColor.danger },
        ]
    }

    function test_textButtonRoles(data) {
        const button = createTemporaryObject(textButton, testCase, { role: data.role })
        compare(button.contentItem.color, data.color)
    }

    Component {
        id: spyComponent
        SignalSpy { signalName: "clicked" }
    }

    Component {
        id: textButtonInPane
        T.Pane {
            property alias button: inner
            font.pixelSize: 20
            IceTextButton { id: inner; text: "Forgot?" }
        }
    }

    Component { id: dialogConfirm; IceDialogConfirmButton { text: "Remove" } }
    Component { id: iconButton; IceIconButton { systemImage: "xmark"; accessibilityLabel: "Close" } }
    Component { id: menuRow; IceMenuRow { title: "Account"; systemImage: "person" } }
    Component { id: selectableRow; IceSelectableRow { title: "English" } }
    Component { id: languageButton; IceLanguageButton { title: "English"; accessibilityLabel: "You read" } }

    // A focused button follows Return and Enter as it does Space, and lets no key it acts on
    // reach its parent (a dialog's default).
    function test_focusedButtonsFollowReturnAndEnter_data() {
        return [
            { tag: "primary", component: primary },
            { tag: "outline", component: outline },
            { tag: "secondary", component: secondary },
            { tag: "tall", component: tall },
            { tag: "text", component: textButton },
            { tag: "dialog confirm", component: dialogConfirm },
            { tag: "icon", component: iconButton },
            { tag: "menu row", component: menuRow },
            { tag: "selectable row", component: selectableRow },
            { tag: "language", component: languageButton },
        ]
    }

    function test_focusedButtonsFollowReturnAndEnter(data) {
        const parentKeys = createTemporaryObject(keyCatcher, testCase)
        const button = createTemporaryObject(data.component, parentKeys)
        const spy = createTemporaryObject(spyComponent, testCase, { target: button })
        button.forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Return)
        keyClick(Qt.Key_Enter)
        keyClick(Qt.Key_Space)
        compare(spy.count, 3)
        compare(parentKeys.seen, [])
    }

    Component {
        id: keyCatcher
        FocusScope {
            property var seen: []
            width: 300
            height: 200
            Keys.onPressed: (event) => { seen = seen.concat([event.key]) }
        }
    }

    // A text button keeps what a parent sets and is Inter where no parent sets a font.
    function test_textButtonFont() {
        const alone = createTemporaryObject(textButton, testCase)
        compare(alone.contentItem.font.family, IceTextStyle.body.family)
        compare(alone.contentItem.font.pixelSize, IceTextStyle.body.pixelSize)

        const pane = createTemporaryObject(textButtonInPane, testCase)
        compare(pane.button.contentItem.font.pixelSize, 20)
        compare(pane.button.contentItem.font.family, IceTextStyle.body.family)
        pane.font = IceTextStyle.dialogTitle
        compare(pane.button.contentItem.font.pixelSize, IceTextStyle.dialogTitle.pixelSize)
        compare(pane.button.contentItem.font.bold, true)
        // Text with no font of its own is set in Inter too.
        compare(Qt.application.font.family, IceTextStyle.body.family)
    }
}
