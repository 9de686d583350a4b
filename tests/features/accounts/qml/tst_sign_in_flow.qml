import QtQuick
import QtTest
import QtQuick.Controls.Basic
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
        page.email = "a@b.c"
        email.forceActiveFocus()
        keyClick(Qt.Key_A)
        keyClick(Qt.Key_Return)
        compare(page.focusModel.current, "password")
        compare(fixtures.calls().filter(c => c.startsWith("signIn ")).length, 0)
        keyClick(Qt.Key_S); keyClick(Qt.Key_E); keyClick(Qt.Key_C); keyClick(Qt.Key_R); keyClick(Qt.Key_E); keyClick(Qt.Key_T)
        fixtures.hold()
        keyClick(Qt.Key_Return)
        tryVerify(() => fixtures.calls().indexOf("signIn a@b.ca secret") >= 0)
        compare(page.focusModel.current, null)
        // Once the attempt ends the keyboard is back on the field.
        fixtures.release()
        tryCompare(page.focusModel, "current", "password")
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

    function input(page, id) { return child(page, id) }
    function type(text) {
        for (const c of text)
            keyClick(c)
    }

    // Each page opens with the keyboard on its first field.
    function test_keyboardStartsOnTheFirstField() {
        const flow = makeFlow()
        tryCompare(input(flow.current, "login.email"), "activeFocus", true)
        mouseClick(child(flow.current, "login.toSignUp"))
        tryCompare(input(flow.current, "signup.name"), "activeFocus", true)
    }

    // The controls are disabled while the operation runs; afterwards the keyboard is back on the
    // one that started it.
    function test_keyboardComesBackAfterAFailure_data() {
        return [{ tag: "sign in", page: "signIn", from: "login.password" },
                { tag: "reset", page: "signIn", from: "login.forgot" },
                { tag: "sign up", page: "signUp", from: "signup.confirm" }]
    }
    function test_keyboardComesBackAfterAFailure(data) {
        const flow = makeFlow()
        flow.showPage(data.page)
        const page = flow.current
        if (data.page === "signIn") {
            page.email = "ann@example.com"
            page.password = "secret"
        } else {
            page.name = "Ann"
            page.email = "ann@example.com"
            page.password = page.confirmation = "secret"
        }
        fixtures.hold()
        const from = child(page, data.from)
        from.forceActiveFocus(Qt.TabFocusReason)
        keyClick(data.tag === "reset" ? Qt.Key_Space : Qt.Key_Return)
        tryCompare(flow.auth, "isBusy", true)
        verify(!from.activeFocus)
        fixtures.release()
        tryCompare(flow.auth, "isBusy", false)
        tryCompare(from, "activeFocus", true)
    }

    // What holds a submit back is said under its field, on Return and on a click on the disabled
    // button, and the keyboard goes to that field.
    function test_heldBackSubmitsSayWhy_data() {
        return [
            { tag: "sign-in, blank e-mail", page: "signIn", fields: { email: " ", password: "secret" },
              field: "login.email", key: "auth.forgot.needEmail", via: "return" },
            { tag: "sign-in, ill-formed e-mail", page: "signIn", fields: { email: "ann", password: "secret" },
              field: "login.email", key: "auth.invalidEmail", via: "return" },
            { tag: "sign-in, short password", page: "signIn", fields: { email: "ann@example.com", password: "secre" },
              field: "login.password", key: "auth.passwordTooShort", via: "click" },
            { tag: "sign-up, no name", page: "signUp",
              fields: { name: " ", email: "ann@example.com", password: "secret", confirmation: "secret" },
              field: "signup.name", key: "auth.nameMissing", via: "click" },
            { tag: "sign-up, ill-formed e-mail", page: "signUp",
              fields: { name: "Ann", email: "ann@example", password: "secret", confirmation: "secret" },
              field: "signup.email", key: "auth.invalidEmail", via: "return" },
            { tag: "sign-up, mismatch", page: "signUp",
              fields: { name: "Ann", email: "ann@example.com", password: "secret", confirmation: "secreT" },
              field: "signup.confirm", key: "auth.passwordMismatch", via: "return" },
        ]
    }
    function test_heldBackSubmitsSayWhy(data) {
        const flow = makeFlow()
        flow.showPage(data.page)
        const page = flow.current
        for (const name in data.fields)
            page[name] = data.fields[name]
        const submit = child(page, data.page === "signIn" ? "login.submit" : "signup.submit")
        if (data.via === "click") {
            compare(submit.enabled, false)
            mouseClick(submit)
        } else {
            child(page, data.page === "signIn" ? "login.password" : "signup.confirm").forceActiveFocus()
            keyClick(Qt.Key_Return)
        }
        const field = child(page, data.field)
        tryCompare(field, "activeFocus", true)
        let box = field
        while (box && box.errorLabel === undefined)
            box = box.parent
        compare(box.errorLabel.visible, true)
        compare(box.errorLabel.text, fixtures.localizer.text(data.key))
        verify(field.Accessible.description.indexOf(box.errorLabel.text) >= 0)
        compare(fixtures.calls().filter(c => c.startsWith("signIn ") || c.startsWith("signUp ")).length, 0)
        // The next edit of the field takes its hint away.
        keyClick(Qt.Key_X)
        if (data.key !== "auth.passwordMismatch")
            compare(box.errorLabel.visible, false)
    }

    // Lower than the card (a 1024 by 700 window under its title bar), the page scrolls and its
    // scroll bar keeps clear of the card's border; higher, the card takes the whole width.
    function test_theScrollBarKeepsClearOfTheCard_data() {
        return [{ tag: "lower than the card", height: 646, scrolls: true },
                { tag: "higher than the card", height: 900, scrolls: false }]
    }
    function test_theScrollBarKeepsClearOfTheCard(data) {
        const flow = makeFlow()
        flow.height = data.height
        const page = flow.current
        const card = child(page, "authCard")
        const bar = page.ScrollBar.vertical
        tryCompare(page, "scrolls", data.scrolls)
        const right = card.mapToItem(page, card.width, 0).x
        if (data.scrolls) {
            compare(bar.visible, true)
            verify(right <= bar.x, "the card's border ends at " + right + ", the bar starts at " + bar.x)
        } else {
            compare(right, page.availableWidth)
        }
    }

    // A refused reset says what any refused credential says, so the page never tells whether an
    // address has an account; an ill-formed address is caught before anything is sent.
    function test_resetFailures_data() {
        return [{ tag: "unknown address", email: "nobody@example.com", fail: "invalidCredentials",
                  key: "auth.error.invalidCredentials" },
                { tag: "offline", email: "ann@example.com", fail: "network", key: "auth.error.network" },
                { tag: "ill-formed address", email: "nobody@example", fail: "", key: "auth.invalidEmail" }]
    }
    function test_resetFailures(data) {
        const flow = makeFlow()
        if (data.fail.length > 0)
            fixtures.failNextWith(data.fail)
        flow.current.email = data.email
        mouseClick(child(flow.current, "login.forgot"))
        if (data.fail.length > 0) {
            tryCompare(child(flow.current, "login.error"), "message", fixtures.localizer.text(data.key))
            return
        }
        compare(flow.current.emailProblem, data.key)
        compare(fixtures.calls().filter(c => c.startsWith("sendPasswordReset")).length, 0)
    }

    // Qt reports a password edit's name empty: the group around it carries the label.
    function test_passwordFieldsAreNamedByTheirGroup() {
        const flow = makeFlow()
        const named = (page, id, key) => {
            let item = child(page, id).parent
            while (item && item.objectName !== "authFieldGroup")
                item = item.parent
            verify(item, id)
            compare(item.Accessible.ignored, false, id)
            compare(item.Accessible.role, Accessible.Grouping, id)
            compare(item.Accessible.name, fixtures.localizer.text(key), id)
        }
        named(flow.current, "login.password", "desktop.auth.password")
        compare(flow.current.subtitle, fixtures.localizer.text("desktop.auth.signin.subtitle"))
        const subtitle = child(flow.current, "authSubtitle")
        compare(subtitle.Accessible.name, subtitle.text)
        flow.showPage("signUp")
        named(flow.current, "signup.password", "desktop.auth.password")
        named(flow.current, "signup.confirm", "desktop.auth.confirm")
    }

    Component {
        id: smallFlowComponent
        DesktopAuthFlow { width: 520; height: 646 }
    }

    // In the smallest window, in the language with the longest texts, each page's card keeps clear
    // of the edges of the space it is given and scrolls to show all of itself.
    function test_cardsFitTheSmallestWindow_data() {
        return [{ tag: "sign in", page: "signIn" }, { tag: "sign up", page: "signUp" }]
    }
    function test_cardsFitTheSmallestWindow(data) {
        fixtures.localizer.language = "vi"
        try {
            const flow = createTemporaryObject(smallFlowComponent, test,
                                               { auth: fixtures.makeAuth(), account: fixtures.makeAccount() })
            flow.showPage(data.page)
            const page = flow.current
            waitForRendering(page)
            const card = page.card
            const top = card.mapToItem(page, 0, 0).y
            verify(top >= 12, "the card's top is at " + top)
            verify(page.contentHeight >= card.height + 2 * top - 1)
            compare(page.ScrollBar.vertical.policy, ScrollBar.AlwaysOn)
            page.contentItem.contentY = page.contentHeight - page.height
            const bottom = card.mapToItem(page, 0, card.height).y
            verify(bottom <= page.height - 12, "the card's bottom is at " + bottom + " of " + page.height)
        } finally {
            fixtures.localizer.language = "en"
        }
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
