import QtQuick
import QtTest
import QuorDesign
import QuorFeatures.Accounts

TestCase {
    id: test
    name: "VerifyAndDeletion"
    width: 520
    height: 800
    visible: true
    when: windowShown

    // The views read their texts through the one Texts lookup.
    Binding { target: Texts; property: "localizer"; value: fixtures.localizer }

    Component {
        id: verifyComponent
        DesktopVerifyEmailView { width: 520; height: 800 }
    }
    Component {
        id: pendingComponent
        PendingDeletionView { width: 520; height: 800 }
    }
    Component {
        id: settingsComponent
        AccountSettingsPage { width: 800; height: 700 }
    }

    function child(root, id) {
        const item = findChild(root, id)
        verify(item, id)
        return item
    }
    function tr(key, args) { return fixtures.localizer.text(key, args ?? []) }

    function test_verifyNoticesFollowTheLastAction() {
        const auth = fixtures.makeAuth()
        fixtures.verify(auth, "ann@example.com")
        const view = createTemporaryObject(verifyComponent, test, { auth: auth })
        tryCompare(child(view, "desktop.verify.check"), "activeFocus", true)
        verify(child(view, "desktop.verify.check").visualFocus, "the focus is drawn on arrival")
        compare(child(view, "desktop.verify.notice").visible, false)
        verify(child(view, "desktop.verify.body").text.indexOf("ann@example.com") >= 0)

        fixtures.failNextWith("other")
        mouseClick(child(view, "desktop.verify.resend"))
        tryCompare(child(view, "desktop.verify.notice"), "message", tr("desktop.verify.sendFailed"))
        mouseClick(child(view, "desktop.verify.check"))
        tryCompare(child(view, "desktop.verify.notice"), "message", tr("desktop.verify.checkFailed"))
        fixtures.failNextWith("network")
        keyClick(Qt.Key_Return)
        tryCompare(child(view, "desktop.verify.notice"), "message", tr("auth.error.network"))
        fixtures.returnUnverifiedUser()
        mouseClick(child(view, "desktop.verify.check"))
        tryCompare(child(view, "desktop.verify.notice"), "message", tr("desktop.verify.still"))
        compare(view.announcements[view.announcements.length - 1], tr("desktop.verify.still"))
        // Return on the sign-out link follows the link, not the check.
        child(view, "desktop.verify.signOut").forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Return)
        tryCompare(auth, "hasVerification", false)
    }

    // After an account was created the screen appears while the sign-up still runs: the check
    // takes the keyboard once it is enabled, not the sign-out.
    function test_checkTakesTheKeyboardOnceEnabled() {
        const auth = fixtures.makeAuth()
        fixtures.verify(auth, "ann@example.com")
        fixtures.hold()
        auth.startResendVerification()
        tryCompare(auth, "isBusy", true)
        const view = createTemporaryObject(verifyComponent, test, { auth: auth })
        const check = child(view, "desktop.verify.check")
        compare(check.enabled, false)
        child(view, "desktop.verify.signOut").forceActiveFocus()
        fixtures.release()
        tryCompare(check, "activeFocus", true)
        verify(check.visualFocus)
        // Only once: a later check leaves the keyboard where the user put it.
        child(view, "desktop.verify.resend").forceActiveFocus()
        fixtures.hold()
        auth.startResendVerification()
        tryCompare(auth, "isBusy", true)
        fixtures.release()
        tryCompare(auth, "isBusy", false)
        verify(!check.activeFocus)
    }

    // What a screen reader reads of the screens' texts.
    function test_textsAreReadable() {
        const auth = fixtures.makeAuth("  kay@example.com", "kay lee")
        const account = fixtures.makeAccount(409, '{"error":"ACCOUNT_DELETION_PENDING","message":"m","deletion_scheduled_at":"2025-03-05T14:30:00Z"}')
        account.startRefresh()
        tryCompare(account, "hasPendingDeletion", true)
        const pending = createTemporaryObject(pendingComponent, test, { account: account, auth: auth })
        const body = child(pending, "pendingDeletionBody")
        verify(body.text.indexOf("2025") >= 0)
        compare(body.Accessible.role, Accessible.StaticText)
        compare(body.Accessible.name, body.text)
        pending.destroy()

        const page = createTemporaryObject(settingsComponent, test,
                                           { account: fixtures.makeAccount(), auth: auth })
        for (const id of ["profileName", "profileEmail"]) {
            compare(child(page, id).Accessible.role, Accessible.StaticText, id)
            compare(child(page, id).Accessible.name, child(page, id).text, id)
        }
        verify(child(page, "profileEmail").Accessible.name.indexOf("kay@example.com") >= 0)
        mouseClick(child(page, "desktop.account.delete"))
        tryCompare(page, "showsDeleteAccount", true)
        compare(child(page, "deleteAccountBody").Accessible.name, tr("account.delete.body"))
        compare(child(page, "deleteAccountBilling").Accessible.name, tr("account.delete.billing"))
        compare(child(page, "deleteAccountBilling").Accessible.role, Accessible.StaticText)
    }

    function test_pendingDeletionBody() {
        const auth = fixtures.makeAuth("ann@example.com")
        const account = fixtures.makeAccount(409, '{"error":"ACCOUNT_DELETION_PENDING","message":"m"}')
        account.startRefresh()
        tryCompare(account, "hasPendingDeletion", true)
        const view = createTemporaryObject(pendingComponent, test, { account: account, auth: auth })
        compare(findChild(view, "pendingDeletionBody").text, tr("pendingDeletion.bodyNoDate"))
        compare(findChild(view, "pendingDeletion.error"), null)
        fixtures.scriptMe(409, '{"error":"ACCOUNT_DELETION_PENDING","message":"m","deletion_scheduled_at":"2025-03-05T14:30:00Z"}')
        account.startRefresh()
        tryVerify(() => findChild(view, "pendingDeletionBody").text.indexOf("2025") >= 0)
        compare(child(view, "pendingDeletion.signOut").enabled, true)
    }

    function test_settingsPageRefreshesShowsFailureAndDeletes() {
        const auth = fixtures.makeAuth("  kay@example.com", "  kay lee ")
        const account = fixtures.makeAccount(500, '{"error":"BOOM","message":"m"}')
        const before = fixtures.requestsTo("/api/v2/me")
        const page = createTemporaryObject(settingsComponent, test, { account: account, auth: auth })
        tryCompare(child(page, "desktop.account.error"), "visible", true)
        verify(fixtures.requestsTo("/api/v2/me") > before)
        compare(child(page, "profileName").text, "kay lee")
        compare(auth.profileInitial, "K")
        fixtures.scriptMe(200, "{}")
        mouseClick(child(page, "desktop.account.retry"))
        tryCompare(child(page, "desktop.account.error"), "visible", false)

        mouseClick(child(page, "desktop.account.delete"))
        tryCompare(page, "showsDeleteAccount", true)
        const field = child(page, "deleteAccount.field")
        const confirm = child(page, "deleteAccount.confirm")
        compare(confirm.enabled, false)
        // It opens on the keyword field, which draws the accent line.
        tryVerify(() => field.activeFocus, 1000, "the sheet opened on nothing")
        let box = field
        while (box && box.objectName !== "fieldBox")
            box = box.parent
        verify(Qt.colorEqual(box.border.color, IceColor.accent))
        for (const t of ["  delete\n", "DeLeTe"]) {
            page.children // keep the page alive
            findChild(page, "deleteAccount.field").text = t
            compare(confirm.enabled, true, t)
        }
        for (const t of ["DEL ETE", "DEL", "   "]) {
            findChild(page, "deleteAccount.field").text = t
            compare(confirm.enabled, false, t)
        }
        mouseClick(child(page, "deleteAccount.cancel"))
        tryCompare(page, "showsDeleteAccount", false)
    }
}
