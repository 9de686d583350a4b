import QtQuick
import QtQuick.Controls.Basic
import QtTest
import QuorDesign

// Where the keys go when the control that had them goes away: to what the innermost standing item
// around it names, once the change is done, and never away from an owner that placed them; and
// the confirmation dialog giving them back to a control that went while it showed.
TestCase {
    id: testCase
    name: "FocusSuccessor"
    when: windowShown
    visible: true
    width: 600
    height: 500

    component Key: Button {
        focusPolicy: Qt.StrongFocus
        implicitWidth: 80
        implicitHeight: 30
    }

    Component {
        id: hostComponent
        Item {
            id: host
            property alias outer: outer
            property alias inner: inner
            property alias lost: lost
            property alias loader: loader
            property alias innerNext: innerNext
            property alias outerNext: outerNext
            property alias chosen: chosen
            property alias opener: opener
            property alias dialog: dialog
            property bool innerNames: true
            property bool shown: true
            width: 600
            height: 500
            // The fallback around everything: a container, whose first control answers.
            IceFocusSuccessor.next: column

            Column {
                id: column
                Key { id: outerNext; text: "outer next" }
                Key { id: chosen; text: "chosen" }
                Key {
                    id: opener
                    text: "opener"
                    visible: host.shown
                    onClicked: dialog.isPresented = true
                }
            }
            Item {
                id: outer
                x: 200
                width: 300
                height: 300
                Item {
                    id: inner
                    width: 300
                    height: 200
                    IceFocusSuccessor.next: () => host.innerNames ? innerNext : null
                    Loader {
                        id: loader
                        sourceComponent: Key { text: "loaded" }
                    }
                    Key { id: lost; y: 40; text: "lost" }
                    Key { id: innerNext; y: 80; text: "inner next" }
                }
            }
            IceConfirmDialog {
                id: dialog
                anchors.fill: parent
                cancel: "Cancel"
                confirm: "Delete"
                returnConfirms: false
                keyboardSafeCancel: true
                onConfirmed: {
                    host.shown = false
                    isPresented = false
                }
            }
        }
    }

    function make() {
        const host = createTemporaryObject(hostComponent, testCase)
        verify(host)
        return host
    }

    // Gone as it holds the keys, in each way a control goes: the innermost standing name answers,
    // as the control got the keys.
    function test_theKeysGoToTheNamedSuccessor_data() {
        return [
            { tag: "destroyed", how: "destroy", innerNames: true, expected: "innerNext" },
            { tag: "hidden", how: "hide", innerNames: true, expected: "innerNext" },
            { tag: "disabled", how: "disable", innerNames: true, expected: "innerNext" },
            { tag: "inner names nothing", how: "hide", innerNames: false, expected: "outerNext" },
        ]
    }

    function test_theKeysGoToTheNamedSuccessor(data) {
        const host = make()
        host.innerNames = data.innerNames
        const control = data.how === "destroy" ? host.loader.item : host.lost
        control.forceActiveFocus(Qt.TabFocusReason)
        verify(control.activeFocus)
        if (data.how === "destroy")
            host.loader.active = false
        else if (data.how === "hide")
            control.visible = false
        else
            control.enabled = false
        const expected = host[data.expected]
        tryVerify(() => expected.activeFocus)
        verify(expected.visualFocus)
    }

    // An owner that gives the keys elsewhere as the control goes is left alone.
    function test_keysPlacedByTheOwnerStay() {
        const host = make()
        let handed = false
        host.innerNext.activeFocusChanged.connect(() => handed = true)
        host.lost.forceActiveFocus(Qt.TabFocusReason)
        host.lost.visible = false
        Qt.callLater(() => host.chosen.forceActiveFocus(Qt.TabFocusReason))
        wait(100)
        verify(host.chosen.activeFocus)
        verify(!handed)
    }

    // The dialog's opener went while it showed: its successor takes the keys. Opened by nothing,
    // the name around the dialog answers.
    function test_theDialogGivesTheKeysToWhatFollowsAGoneOpener() {
        const host = make()
        host.opener.forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Space)
        tryVerify(() => host.dialog.cancelButton.activeFocus)
        keyClick(Qt.Key_Tab)
        verify(host.dialog.confirmButton.activeFocus)
        keyClick(Qt.Key_Space)
        verify(!host.opener.visible)
        tryVerify(() => host.outerNext.activeFocus)
        verify(host.outerNext.visualFocus)

        host.shown = true
        testCase.forceActiveFocus()
        host.dialog.isPresented = true
        tryVerify(() => host.dialog.cancelButton.activeFocus)
        keyClick(Qt.Key_Escape)
        tryVerify(() => host.outerNext.activeFocus)
    }
}
