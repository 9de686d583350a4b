import QtQuick
import QtTest
import QuorDesign
import QuorFeatures.Accounts

TestCase {
    id: test
    name: "SignInFlow"
    width: 520
    height: 900
    visible: true
    when: windowShown

    // The views read their texts through the one Texts lookup.
    Binding { target: Texts; property: "localizer"; value: fixtures.localizer }

    Component {
        id: flowComponent
        DesktopAuthFlow {
            width: 520
            height: 900
        }
    }

    function makeFlow() {
        const auth = fixtures.makeAuth()
        const account = fixtures.makeAccount()
        const flow = createTemporaryObject(flowComponent, test, { auth: auth, account: account })
        verify(flow)
        return flow
    }
    function child(root, id) {
        const item = findChild(root, id)
        verify(item, id)
        return item
    }

    function test_submitEnablementAndTrimming() {
        const flow = makeFlow()
        const page = flow.current
        const submit = child(page, "login.submit")
        page.email = "   "
        page.password = "secret"
        compare(submit.enabled, false)
        page.email = "  ann@example.com "
        page.password = "secre"
        compare(submit.enabled, false)
        page.password = " cret "
        compare(submit.enabled, true)
        mouseClick(submit)
        tryVerify(() => fixtures.calls().indexOf("signIn ann@example.com  cret ") >= 0)
    }

    function test_forgotNeedsAnAddress() {
        const flow = makeFlow()
        const page = flow.current
        page.email = "  "
        mouseClick(child(page, "login.forgot"))
        compare(page.showsMissingEmail, true)
        page.email = " a"
        compare(page.showsMissingEmail, false)
        page.email = ""
        mouseClick(child(page, "login.forgot"))
        compare(page.showsMissingEmail, true)
        compare(fixtures.calls().filter(c => c.startsWith("sendPasswordReset")).length, 0)
        page.email = " bo@example.com "
        mouseClick(child(page, "login.forgot"))
        tryVerify(() => fixtures.calls().indexOf("sendPasswordReset bo@example.com") >= 0)
        tryCompare(child(page, "login.info"), "visible", true)
    }

    function test_busyDisablesAllButTheLink() {
        const flow = makeFlow()
        fixtures.hold()
        const page = flow.current
        mouseClick(child(page, "login.google"))
        tryCompare(flow.auth, "isBusy", true)
        for (const id of ["login.email", "login.password", "login.forgot", "login.submit", "login.google"]) {
            const item = child(page, id)
            verify(!item.enabled || !item.parent.enabled || (item.parent.parent && !item.parent.parent.enabled), id)
        }
        compare(child(page, "login.toSignUp").enabled, true)
        fixtures.release()
        tryCompare(flow.auth, "isBusy", false)
        // A cancelled sign-in says nothing.
        compare(child(page, "login.error").visible, false)
    }

    function test_returnMovesFocusThenSubmits() {
        const flow = makeFlow()
        const page = flow.current
        const email = child(page, "login.email")
        email.forceActiveFocus()
        keyClick(Qt.Key_A)
        keyClick(Qt.Key_Return)
        compare(page.focusModel.current, "password")
        compare(fixtures.calls().filter(c => c.startsWith("signIn ")).length, 0)
        keyClick(Qt.Key_S); keyClick(Qt.Key_E); keyClick(Qt.Key_C); keyClick(Qt.Key_R); keyClick(Qt.Key_E); keyClick(Qt.Key_T)
        keyClick(Qt.Key_Return)
        tryVerify(() => fixtures.calls().indexOf("signIn a secret") >= 0)
        compare(page.focusModel.current, null)
    }

    function test_switchingPagesClearsTheErrorAndTheFields() {
        const flow = makeFlow()
        fixtures.failNextWith("other")
        let page = flow.current
        page.email = "a@b.c"
        page.password = "secret"
        mouseClick(child(page, "login.submit"))
        tryCompare(child(page, "login.error"), "visible", true)
        mouseClick(child(page, "login.toSignUp"))
        compare(flow.page, "signUp")
        compare(flow.auth.errorMessage, "")
        page = flow.current
        compare(child(page, "signup.error").visible, false)
        mouseClick(child(page, "signup.toLogin"))
        compare(flow.current.email, "")
    }

    function test_signUpMismatchShowsOnlyAfterLeaving() {
        const flow = makeFlow()
        flow.showPage("signUp")
        const page = flow.current
        page.name = " Ann "
        page.email = " ann@example.com "
        page.password = "secret"
        const confirm = child(page, "signup.confirm")
        confirm.forceActiveFocus()
        page.confirmation = "secret "
        const hint = child(page, "signup.mismatch")
        compare(hint.visible, false)
        compare(child(page, "signup.submit").enabled, false)
        child(page, "signup.name").forceActiveFocus()
        compare(hint.visible, true)
        page.confirmation = "secret"
        compare(hint.visible, false)
        compare(child(page, "signup.submit").enabled, true)
        mouseClick(child(page, "signup.submit"))
        tryVerify(() => fixtures.calls().indexOf("signUp Ann ann@example.com secret") >= 0)
    }
}
