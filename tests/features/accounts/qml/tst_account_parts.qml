import QtQuick
import QtTest
import QuorDesign
import QuorFeatures.Accounts

TestCase {
    id: test
    name: "AccountParts"
    width: 600
    height: 700
    visible: true
    when: windowShown

    // The views read their texts through the one Texts lookup.
    Binding { target: Texts; property: "localizer"; value: fixtures.localizer }

    Component {
        id: appleComponent
        AppleSignInButton { labelText: "Sign in with Apple"; accessibilityIdentifier: "login.apple"; accessibilityLabel: "Apple" }
    }
    Component {
        id: panelComponent
        AccountView { width: 420 }
    }
    Component {
        id: settingsComponent
        AccountSettingsPage { width: 600; height: 700 }
    }

    function child(root, id) {
        const item = findChild(root, id)
        verify(item, id)
        return item
    }

    function test_appleButtonKeepsItsIdentifierAndIgnoresClicksWhileBusy() {
        let clicks = 0
        const button = createTemporaryObject(appleComponent, test, { isBusy: true })
        button.clicked.connect(() => ++clicks)
        compare(button.objectName, "login.apple")
        compare(button.height, 46)
        mouseClick(button)
        compare(clicks, 0)
        button.isBusy = false
        mouseClick(button)
        compare(clicks, 1)
    }

    function test_panelLines() {
        const signedOut = createTemporaryObject(panelComponent, test,
                                                { auth: fixtures.makeAuth(), account: fixtures.makeAccount() })
        compare(child(signedOut, "statusLine").text, fixtures.localizer.text("account.signedOut"))
        compare(findChild(signedOut, "mac.account.cancelDeletion").visible, false)

        const auth = fixtures.makeAuth("kay@example.com")
        const account = fixtures.makeAccount(409, '{"error":"ACCOUNT_DELETION_PENDING","message":"m","deletion_scheduled_at":"nonsense"}')
        const panel = createTemporaryObject(panelComponent, test, { auth: auth, account: account })
        compare(child(panel, "statusLine").visible, true)  // loading
        account.startRefresh()
        tryCompare(account, "hasPendingDeletion", true)
        // While a deletion is scheduled the loading line never shows.
        compare(child(panel, "statusLine").visible, false)
        compare(child(panel, "mac.account.cancelDeletion").visible, true)
    }

    function test_deleteSheetKeepsTabInsideAndGivesFocusBack() {
        const page = createTemporaryObject(settingsComponent, test,
                                           { auth: fixtures.makeAuth("kay@example.com"), account: fixtures.makeAccount() })
        const opener = child(page, "desktop.account.delete")
        opener.forceActiveFocus()
        keyClick(Qt.Key_Space)
        tryCompare(page, "showsDeleteAccount", true)
        const field = child(page, "deleteAccount.field")
        const cancel = child(page, "deleteAccount.cancel")
        field.forceActiveFocus()
        const inside = [field, cancel]
        for (let i = 0; i < 6; ++i) {
            keyClick(Qt.Key_Tab)
            const focused = test.Window.activeFocusItem
            verify(focused === field || focused === cancel || focused.objectName === "deleteAccount.confirm"
                   || (focused.parent && focused.parent.parent === field.parent), "focus left the sheet: " + focused)
        }
        keyClick(Qt.Key_Escape)
        tryCompare(page, "showsDeleteAccount", false)
        tryCompare(opener, "activeFocus", true)
    }

    // Return and Enter act on the sheet's focused button; the keyword field has no Return action.
    function test_deleteSheetFollowsReturnOnTheFocusedButton() {
        const account = fixtures.makeAccount()
        const page = createTemporaryObject(settingsComponent, test,
                                           { auth: fixtures.makeAuth("kay@example.com"), account: account })
        const opener = child(page, "desktop.account.delete")
        opener.forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Return)
        tryCompare(page, "showsDeleteAccount", true)
        const field = child(page, "deleteAccount.field")
        const cancel = child(page, "deleteAccount.cancel")
        const confirm = child(page, "deleteAccount.confirm")
        cancel.forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Enter)
        tryCompare(page, "showsDeleteAccount", false)
        tryCompare(opener, "activeFocus", true)

        keyClick(Qt.Key_Return)
        tryCompare(page, "showsDeleteAccount", true)
        const presses = createTemporaryObject(clickSpy, test, { target: confirm })
        field.text = "delete"
        verify(confirm.enabled)
        field.forceActiveFocus()
        keyClick(Qt.Key_Return)
        compare(presses.count, 0)
        verify(page.showsDeleteAccount)
        confirm.forceActiveFocus(Qt.TabFocusReason)
        verify(confirm.visualFocus)
        keyClick(Qt.Key_Return)
        compare(presses.count, 1)
    }

    Component { id: clickSpy; SignalSpy { signalName: "clicked" } }

    Component {
        id: fieldComponent
        TextInput { width: 10; height: 10 }
    }

    // The page sits in the settings frame: its breadcrumb names the account page, and Tab walks
    // Retry, Sign out and Delete account with the focus drawn on each.
    function test_settingsPageFrameAndTabOrder() {
        const field = createTemporaryObject(fieldComponent, test)
        const page = createTemporaryObject(settingsComponent, test,
                                           { auth: fixtures.makeAuth("kay@example.com"),
                                             account: fixtures.makeAccount(500, '{"error":"BOOM","message":"m"}') })
        tryCompare(child(page, "desktop.account.error"), "visible", true)
        compare(child(page, "desktop.settings.breadcrumb").text,
                fixtures.localizer.text("desktop.settings.breadcrumb.account", []))
        field.forceActiveFocus()
        for (const id of ["desktop.account.retry", "desktop.account.signOut", "desktop.account.delete"]) {
            keyClick(Qt.Key_Tab)
            const control = child(page, id)
            verify(control.activeFocus, id + " takes the focus")
            compare(findChild(control, "focusRing").opacity, 1, id + " shows its focus")
        }
    }
}
