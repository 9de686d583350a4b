import QtQuick
import QtTest
import QuorDesign

TestCase {
    id: testCase
    name: "ConfirmDialog"
    when: windowShown
    visible: true
    width: 600
    height: 500

    Component {
        id: hostComponent
        Item {
            property alias dialog: dialog
            property int confirms: 0
            property bool closeOnConfirm: false
            width: 500
            height: 400
            IceConfirmDialog {
                id: dialog
                anchors.fill: parent
                title: "Remove this language?"
                cancel: "Cancel"
                confirm: "Remove"
                onConfirmed: {
                    parent.confirms += 1
                    if (parent.closeOnConfirm)
                        isPresented = false
                }
            }
        }
    }

    function makeHost(props) {
        const host = createTemporaryObject(hostComponent, testCase, props || {})
        host.dialog.isPresented = true
        return host
    }

    function test_titleIsFollowedByButtonsWithoutAMessage() {
        const host = makeHost()
        const title = findChild(host.dialog, "dialogTitle")
        const buttons = findChild(host.dialog, "dialogButtons")
        compare(buttons.y - (title.y + title.height), 20)
        host.dialog.message = "This cannot be undone."
        const message = findChild(host.dialog, "dialogMessage")
        verify(message.visible)
        tryVerify(() => message.y >= title.y + title.height + 12)
        compare(message.y - (title.y + title.height), 12)
        compare(buttons.y - (message.y + message.height), 20)
    }

    function test_identifiers() {
        const host = makeHost()
        verify(findChild(host, "dialog.cancel"))
        verify(findChild(host, "dialog.confirm"))
        compare(host.dialog.card.objectName, "")
        host.dialog.cancelIdentifier = "share.remove.cancel"
        host.dialog.identifier = "share.remove"
        verify(findChild(host, "share.remove.cancel"))
        compare(host.dialog.card.objectName, "share.remove")
    }

    function test_confirmLeavesClosingToThePresenter() {
        const host = makeHost({ closeOnConfirm: false })
        mouseClick(host.dialog.confirmButton)
        compare(host.confirms, 1)
        verify(host.dialog.isPresented)

        const closing = makeHost({ closeOnConfirm: true })
        mouseClick(closing.dialog.confirmButton)
        compare(closing.confirms, 1)
        verify(!closing.dialog.isPresented)
    }

    function test_destructiveConfirmStaysDangerWhenPressed() {
        const host = makeHost()
        host.dialog.confirmIsDestructive = true
        mousePress(host.dialog.confirmButton)
        compare(host.dialog.confirmButton.background.color, IceColor.danger)
        mouseRelease(host.dialog.confirmButton)
    }

    function test_backdropTapCancelsWithoutConfirming() {
        const host = makeHost()
        host.dialog.confirmIsDestructive = true
        mouseClick(host.dialog, 5, 5)
        verify(!host.dialog.isPresented)
        compare(host.confirms, 0)
    }

    function test_clicksOnTheCardDoNotClose() {
        const host = makeHost()
        mouseClick(host.dialog.card, 10, 10)
        verify(host.dialog.isPresented)
    }

    // As it shows, the dialog's keyboard is on a button, drawn with its ring: the one Return
    // activates, or Cancel in the keyboard-safe variant; Return and Space act on that button.
    function test_keyboard_data() {
        return [
            { tag: "return confirms", returnConfirms: true, safe: false, key: Qt.Key_Return, focused: "confirm", confirms: 1, open: true },
            { tag: "space confirms", returnConfirms: true, safe: false, key: Qt.Key_Space, focused: "confirm", confirms: 1, open: true },
            { tag: "escape cancels", returnConfirms: true, safe: false, key: Qt.Key_Escape, focused: "confirm", confirms: 0, open: false },
            { tag: "safe, return on cancel cancels", returnConfirms: true, safe: true, key: Qt.Key_Return, focused: "cancel", confirms: 0, open: false },
            { tag: "safe, escape cancels", returnConfirms: true, safe: true, key: Qt.Key_Escape, focused: "cancel", confirms: 0, open: false },
            { tag: "return cancels", returnConfirms: false, safe: false, key: Qt.Key_Return, focused: "cancel", confirms: 0, open: false },
            { tag: "escape does nothing", returnConfirms: false, safe: false, key: Qt.Key_Escape, focused: "cancel", confirms: 0, open: true },
            { tag: "safe, return cancels", returnConfirms: false, safe: true, key: Qt.Key_Return, focused: "cancel", confirms: 0, open: false },
            { tag: "safe, escape cancels too", returnConfirms: false, safe: true, key: Qt.Key_Escape, focused: "cancel", confirms: 0, open: false },
        ]
    }

    function test_keyboard(data) {
        const host = createTemporaryObject(hostComponent, testCase)
        host.dialog.returnConfirms = data.returnConfirms
        host.dialog.keyboardSafeCancel = data.safe
        host.dialog.isPresented = true
        const focused = data.focused === "cancel" ? host.dialog.cancelButton : host.dialog.confirmButton
        verify(focused.activeFocus)
        verify(focused.visualFocus)
        compare(findChild(focused, "focusRing").opacity, 1)
        keyClick(data.key)
        compare(host.confirms, data.confirms)
        compare(host.dialog.isPresented, data.open)
    }

    // Return and Enter act on the button that has the keyboard, whichever the default is; with
    // no button focused they act as the default does.
    function test_returnActsOnTheFocusedButton_data() {
        const rows = []
        for (const key of [Qt.Key_Return, Qt.Key_Enter]) {
            const name = key === Qt.Key_Return ? "return" : "enter"
            for (const returnConfirms of [true, false]) {
                for (const safe of [true, false]) {
                    const variant = (returnConfirms ? "confirming" : "cancelling") + (safe ? ", safe" : "")
                    rows.push({ tag: name + " on confirm, " + variant, key: key, returnConfirms: returnConfirms,
                                safe: safe, focus: "confirm", confirms: 1, open: true })
                    rows.push({ tag: name + " on cancel, " + variant, key: key, returnConfirms: returnConfirms,
                                safe: safe, focus: "cancel", confirms: 0, open: false })
                    rows.push({ tag: name + " on none, " + variant, key: key, returnConfirms: returnConfirms,
                                safe: safe, focus: "none", confirms: returnConfirms ? 1 : 0, open: returnConfirms })
                }
            }
        }
        return rows
    }

    function test_returnActsOnTheFocusedButton(data) {
        const host = createTemporaryObject(busyHostComponent, testCase)
        host.field.forceActiveFocus(Qt.TabFocusReason)
        host.dialog.returnConfirms = data.returnConfirms
        host.dialog.keyboardSafeCancel = data.safe
        host.dialog.isPresented = true
        if (data.focus === "none") {
            host.dialog.cancelButton.focus = false
            host.dialog.confirmButton.focus = false
            host.dialog.forceActiveFocus(Qt.OtherFocusReason)
            compare(testCase.Window.activeFocusItem, host.dialog)
        } else {
            const button = data.focus === "cancel" ? host.dialog.cancelButton : host.dialog.confirmButton
            while (!button.activeFocus)
                keyClick(Qt.Key_Tab)
            verify(button.visualFocus)
        }
        keyClick(data.key)
        compare(host.confirms, data.confirms)
        compare(host.dialog.isPresented, data.open)
        // Nothing behind the dialog saw the key.
        compare(host.behindClicks, 0)
        compare(host.field.text, "")
    }

    function test_focusReturnsWhenTheDialogCloses() {
        const host = createTemporaryObject(hostComponent, testCase)
        const before = createTemporaryObject(focusProbe, host)
        before.forceActiveFocus()
        host.dialog.keyboardSafeCancel = true
        host.dialog.isPresented = true
        verify(host.dialog.cancelButton.activeFocus)
        keyClick(Qt.Key_Escape)
        verify(!host.dialog.isPresented)
        verify(before.activeFocus)
    }

    Component { id: focusProbe; Item { width: 10; height: 10; focus: true } }

    // Made already asked for, as a part made when first needed is: shown from its start by a
    // binding, it still gives the keyboard back to where it was.
    Component {
        id: askedComponent
        IceConfirmDialog {
            property bool asked: true
            anchors.fill: parent
            title: "Delete this chat?"
            cancel: "Cancel"
            confirm: "Delete"
            keyboardSafeCancel: true
            isPresented: asked
        }
    }

    function test_aDialogShownFromItsStartGivesTheFocusBack() {
        const host = createTemporaryObject(hostComponent, testCase)
        const before = createTemporaryObject(focusProbe, host)
        before.forceActiveFocus()
        const dialog = createTemporaryObject(askedComponent, host)
        verify(dialog.isPresented)
        verify(dialog.cancelButton.activeFocus)
        keyClick(Qt.Key_Escape)
        verify(!dialog.isPresented)
        verify(before.activeFocus)
    }

    function test_returnConfirmsOncePerPresentation() {
        const host = makeHost()
        keyClick(Qt.Key_Return)
        keyClick(Qt.Key_Return)
        keyClick(Qt.Key_Enter)
        compare(host.confirms, 1)
        host.dialog.isPresented = false
        host.dialog.isPresented = true
        keyClick(Qt.Key_Return)
        compare(host.confirms, 2)
    }

    function test_cardWidth_data() {
        return [
            { tag: "wide window", width: 500, card: 320 },
            { tag: "narrow window", width: 300, card: 260 },
        ]
    }

    function test_cardWidth(data) {
        const host = makeHost({ width: data.width })
        compare(host.dialog.card.width, data.card)
        compare(host.dialog.cancelButton.width, host.dialog.confirmButton.width)
    }

    // A view with controls behind the dialog: a field and a button that take Tab focus.
    Component {
        id: busyHostComponent
        Item {
            property alias dialog: dialog
            property alias field: field
            property alias behind: behind
            property int confirms: 0
            property int behindClicks: 0
            width: 500
            height: 400
            TextInput {
                id: field
                width: 200
                height: 30
                activeFocusOnTab: true
            }
            IcePrimaryButton {
                id: behind
                y: 40
                width: 200
                text: "Behind"
                onClicked: parent.behindClicks += 1
            }
            IceConfirmDialog {
                id: dialog
                anchors.fill: parent
                title: "Remove this language?"
                cancel: "Cancel"
                confirm: "Remove"
                onConfirmed: parent.confirms += 1
            }
        }
    }

    function test_tabStaysInsideTheDialog_data() {
        return [
            { tag: "ordinary", safe: false, forward: ["dialog.cancel", "dialog.confirm", "dialog.cancel"],
              backward: ["dialog.cancel", "dialog.confirm", "dialog.cancel", "dialog.confirm"] },
            { tag: "keyboard-safe", safe: true, forward: ["dialog.confirm", "dialog.cancel", "dialog.confirm"],
              backward: ["dialog.confirm", "dialog.cancel", "dialog.confirm"] },
        ]
    }

    function test_tabStaysInsideTheDialog(data) {
        const host = createTemporaryObject(busyHostComponent, testCase)
        host.field.forceActiveFocus(Qt.TabFocusReason)
        host.dialog.keyboardSafeCancel = data.safe
        host.dialog.isPresented = true
        for (const name of data.forward) {
            keyClick(Qt.Key_Tab)
            compare(testCase.Window.activeFocusItem.objectName, name)
            verify(testCase.Window.activeFocusItem.visualFocus)
        }
        host.dialog.isPresented = false
        host.field.forceActiveFocus(Qt.TabFocusReason)
        host.dialog.isPresented = true
        for (const name of data.backward) {
            keyClick(Qt.Key_Tab, Qt.ShiftModifier)
            compare(testCase.Window.activeFocusItem.objectName, name)
        }
        // Typing reaches nothing behind the dialog, and Return confirms on the focused Confirm.
        keyClick(Qt.Key_X)
        compare(host.field.text, "")
        verify(!host.field.activeFocus && !host.behind.activeFocus)
        keyClick(Qt.Key_Return)
        compare(host.confirms, 1)
    }

    function test_eachShowingFocusesItsOwnFirstButton() {
        const host = createTemporaryObject(busyHostComponent, testCase)
        host.dialog.keyboardSafeCancel = true
        host.dialog.isPresented = true
        verify(host.dialog.cancelButton.activeFocus)
        compare(findChild(host.dialog.cancelButton, "focusRing").opacity, 1)
        keyClick(Qt.Key_Escape)
        verify(!host.dialog.isPresented)

        // Not the Cancel an earlier showing left focused.
        host.dialog.keyboardSafeCancel = false
        host.dialog.isPresented = true
        verify(host.dialog.confirmButton.activeFocus)
        verify(!host.dialog.cancelButton.activeFocus)
        keyClick(Qt.Key_Return)
        compare(host.confirms, 1)
    }

    function test_focusGoesBackAsItCameWhenThePresenterCloses() {
        const host = createTemporaryObject(busyHostComponent, testCase)
        host.behind.forceActiveFocus(Qt.TabFocusReason)
        verify(host.behind.visualFocus)
        host.dialog.isPresented = true
        keyClick(Qt.Key_Tab)
        verify(host.dialog.cancelButton.activeFocus)
        // Closed from outside while a dialog button holds focus.
        host.dialog.isPresented = false
        verify(host.behind.activeFocus)
        verify(host.behind.visualFocus)
    }
}
