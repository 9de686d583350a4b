import QtQuick
import QtQuick.Controls.Basic
import QtTest
import QuorDesign

// The modal keyboard trap on its own: opening on a control, Tab kept in, popups, nested traps,
// focus moved by a shortcut, a control that goes away, and scrolling the focused control in.
TestCase {
    id: testCase
    name: "FocusTrap"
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
            property alias outside: outside
            property alias sheet: sheet
            property alias sheetTrap: sheetTrap
            property alias first: first
            property alias middle: middle
            property alias last: last
            property alias opener: opener
            property alias popup: popup
            property alias popupFirst: popupFirst
            property alias popupSecond: popupSecond
            property alias dialog: dialog
            property alias dialogTrap: dialogTrap
            property alias dialogFirst: dialogFirst
            property alias dialogSecond: dialogSecond
            property alias pane: pane
            width: 600
            height: 500

            Key { id: outside; text: "outside" }
            // A shortcut of the window behind the modal, and one that lands inside it.
            Shortcut { sequence: "Ctrl+K"; onActivated: outside.forceActiveFocus(Qt.ShortcutFocusReason) }
            Shortcut { sequence: "Ctrl+M"; onActivated: middle.forceActiveFocus(Qt.ShortcutFocusReason) }

            FocusScope {
                id: sheet
                x: 100
                y: 50
                width: 400
                height: 400
                Column {
                    spacing: 4
                    Key { id: first; text: "first" }
                    Key { id: middle; text: "middle" }
                    Key {
                        id: opener
                        text: "opener"
                        onClicked: popup.open()
                        Popup {
                            id: popup
                            y: parent.height
                            focus: true
                            Column {
                                Key { id: popupFirst; text: "a" }
                                Key { id: popupSecond; text: "b" }
                            }
                        }
                    }
                    Key { id: last; text: "last" }
                }
                // Holds the keys without being a control, as a sheet's body may.
                Item { id: pane; y: 300 }
                // A dialog inside the sheet, with its own trap.
                FocusScope {
                    id: dialog
                    y: 200
                    width: 200
                    height: 40
                    visible: false
                    Row {
                        Key { id: dialogFirst; text: "cancel" }
                        Key { id: dialogSecond; text: "confirm" }
                    }
                    IceFocusTrap {
                        id: dialogTrap
                        scope: dialog
                        active: dialog.visible
                    }
                }
                IceFocusTrap {
                    id: sheetTrap
                    scope: sheet
                    active: false
                }
            }
        }
    }

    Component {
        id: scrollingComponent
        FocusScope {
            property alias area: area
            property alias lowest: lowest
            property alias trap: trap
            width: 300
            height: 200
            Flickable {
                id: area
                anchors.fill: parent
                contentHeight: column.height
                clip: true
                Column {
                    id: column
                    spacing: 60
                    Repeater {
                        model: 6
                        Key { objectName: "key" + index; text: objectName }
                    }
                    Key { id: lowest; text: "lowest" }
                }
            }
            IceFocusTrap {
                id: trap
                scope: parent
                active: false
            }
        }
    }

    function open() {
        const host = createTemporaryObject(hostComponent, testCase)
        host.outside.forceActiveFocus(Qt.MouseFocusReason)
        host.sheetTrap.active = true
        return host
    }

    function test_opensOnItsFirstControlWithTheRing() {
        const host = open()
        tryVerify(() => host.first.activeFocus, 1000, "the first control takes the keys on opening")
        compare(host.first.focusReason, Qt.TabFocusReason)
        verify(host.first.visualFocus)
    }

    function test_aControlTheOwnerChoseKeepsTheKeys() {
        const host = createTemporaryObject(hostComponent, testCase)
        host.sheetTrap.active = true
        host.last.forceActiveFocus(Qt.OtherFocusReason)
        wait(0)
        verify(host.last.activeFocus)
    }

    function test_tabStaysInsideBothWays() {
        const host = open()
        tryVerify(() => host.first.activeFocus)
        const forward = [host.middle, host.opener, host.last, host.first]
        for (const item of forward) {
            keyClick(Qt.Key_Tab)
            verify(item.activeFocus, item.text)
        }
        keyClick(Qt.Key_Tab, Qt.ShiftModifier)
        verify(host.last.activeFocus)
    }

    function test_aPopupOpenedInsideKeepsItsOwnKeys() {
        const host = open()
        tryVerify(() => host.first.activeFocus)
        host.opener.forceActiveFocus(Qt.TabFocusReason)
        host.popup.open()
        tryVerify(() => host.popup.opened)
        host.popupFirst.forceActiveFocus(Qt.TabFocusReason)
        verify(host.sheetTrap.contains(host.popupFirst), "a popup's control counts as inside")
        verify(!host.sheetTrap.contains(host.outside))
        keyClick(Qt.Key_Tab)
        wait(0)
        verify(host.popupSecond.activeFocus, "Tab in the popup moves among its own controls")
        host.popup.close()
    }

    function test_theInnerTrapAnswersForBoth_data() {
        return [
            { tag: "dialog opened after the sheet", reopenSheet: false },
            { tag: "sheet trap activated again after the dialog", reopenSheet: true },
        ]
    }
    function test_theInnerTrapAnswersForBoth(data) {
        const host = open()
        tryVerify(() => host.first.activeFocus)
        host.dialog.visible = true
        host.dialogSecond.forceActiveFocus(Qt.TabFocusReason)
        if (data.reopenSheet) {
            host.sheetTrap.active = false
            host.sheetTrap.active = true
        }
        wait(0)
        verify(host.dialogSecond.activeFocus, "the outer trap took the keys from the dialog")
        keyClick(Qt.Key_Tab)
        verify(host.dialogFirst.activeFocus, "Tab left the dialog")
        keyClick(Qt.Key_Tab, Qt.ShiftModifier)
        verify(host.dialogSecond.activeFocus)
        // Keys left on the sheet behind go back into the dialog, the modal on top.
        host.pane.forceActiveFocus()
        tryVerify(() => host.dialogSecond.activeFocus)
        // Once the dialog closes, the sheet looks after the keys again.
        host.dialog.visible = false
        host.pane.forceActiveFocus()
        tryVerify(() => host.first.activeFocus, 1000, "the keys stayed on the sheet's body")
    }

    function test_focusSentByAShortcut_data() {
        return [
            { tag: "outside, Tab brings it back", sequence: "Ctrl+K", stays: "outside", afterTab: "first" },
            { tag: "inside, Tab goes on from there", sequence: "Ctrl+M", stays: "middle", afterTab: "opener" },
        ]
    }
    function test_focusSentByAShortcut(data) {
        const host = open()
        tryVerify(() => host.first.activeFocus)
        keySequence(data.sequence)
        wait(0)
        verify(host[data.stays].activeFocus, "the shortcut's target keeps the keys")
        keyClick(Qt.Key_Tab)
        verify(host[data.afterTab].activeFocus)
    }

    function test_aControlThatGoesAwayHandsTheKeysOn_data() {
        return [
            { tag: "hidden, to the one after it", focused: "middle", gone: "hide", expected: "opener" },
            { tag: "disabled, to the one after it", focused: "middle", gone: "disable", expected: "opener" },
            { tag: "the last hidden, to the one before it", focused: "last", gone: "hide", expected: "opener" },
            { tag: "destroyed, to the one after it", focused: "first", gone: "destroy", expected: "middle" },
        ]
    }
    function test_aControlThatGoesAwayHandsTheKeysOn(data) {
        const host = open()
        tryVerify(() => host.first.activeFocus)
        const item = host[data.focused]
        item.forceActiveFocus(Qt.TabFocusReason)
        if (data.gone === "hide")
            item.visible = false
        else if (data.gone === "disable")
            item.enabled = false
        else
            item.destroy()
        tryVerify(() => host[data.expected].activeFocus, 1000, "the keys were left on nothing")
        compare(host[data.expected].focusReason, Qt.TabFocusReason)
    }

    function test_aMouseFocusedControlHandsOnWithoutARing() {
        const host = open()
        tryVerify(() => host.first.activeFocus)
        host.middle.forceActiveFocus(Qt.MouseFocusReason)
        host.middle.enabled = false
        tryVerify(() => host.opener.activeFocus)
        verify(!host.opener.visualFocus)
    }

    function test_anInactiveTrapLeavesTheKeysAlone() {
        const host = createTemporaryObject(hostComponent, testCase)
        host.middle.forceActiveFocus(Qt.TabFocusReason)
        host.middle.visible = false
        wait(0)
        verify(!host.first.activeFocus && !host.opener.activeFocus)
    }

    function test_theFocusedControlIsScrolledIntoView() {
        const stage = createTemporaryObject(scrollingComponent, testCase)
        stage.trap.active = true
        tryVerify(() => findChild(stage, "key0").activeFocus)
        compare(stage.area.contentY, 0)
        keyClick(Qt.Key_Tab, Qt.ShiftModifier)
        verify(stage.lowest.activeFocus)
        const shown = stage.lowest.mapToItem(stage.area, 0, 0)
        verify(shown.y >= 0 && shown.y + stage.lowest.height <= stage.area.height,
               "the focused control is out of view at " + shown.y)
        keyClick(Qt.Key_Tab)
        compare(stage.area.contentY, 0)
    }
}
