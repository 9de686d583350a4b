import QtQuick
import QtTest
import QtQuick.Controls.Basic as Basic
import QtQuick.Templates as T
import QuorDesign
import QuorFeatures.Interpreter

// The interpreter popover over a real interpreter model (`testRig`): Escape closes it and gives
// the keyboard back, the footer follows the block, and the switches write the settings.
Item {
    id: window
    width: 800
    height: 700

    // The views read their texts through the one Texts lookup: here the keys themselves.
    Binding { target: Texts; property: "localizer"; value: texts }
    QtObject {
        id: texts
        function text(key, args) { return key }
    }

    readonly property InterpreterModel model: testRig.interpreter

    property int systemAudioOpened: 0

    // A control whose tooltip would show where the popover hangs.
    Item {
        id: tipped
        x: 200
        y: 560
        width: 240
        height: 20
        property bool tipShown: false
        Basic.ToolTip.visible: tipShown
        Basic.ToolTip.text: "A tooltip under the popover"
        Basic.ToolTip.delay: 0
    }

    T.AbstractButton {
        id: opener
        objectName: "opener"
        x: 300
        y: 600
        width: 44
        height: 44
        focusPolicy: Qt.TabFocus
        InterpreterPopover {
            id: popover
            interpreter: window.model
            onOpenSystemAudioSettings: ++window.systemAudioOpened
        }
    }

    TestCase {
        name: "InterpreterPopover"
        when: windowShown

        function init() {
            testRig.reset()
            window.systemAudioOpened = 0
            tryVerify(() => !popover.visible)
        }

        function present() {
            opener.forceActiveFocus(Qt.TabFocusReason)
            model.isConfigPresented = true
            tryVerify(() => popover.opened)
        }

        // What the model reads from outside, set so that `name` blocks the start ("" for none).
        function block(name) {
            testRig.setPairInvalid(name === "invalidPair")
            testRig.setReads(name !== "noDirection", false)
            testRig.setDriver(name === "virtualMicMissing" ? "notInstalled"
                              : name === "virtualMicOutdated" ? "outdated" : "installed")
            testRig.setSystemAudioDenied(name === "systemAudioDenied")
            compare(model.blockedReason, name)
        }

        function test_escapeClosesAndGivesFocusBack() {
            present()
            verify(popover.view.activeFocus)
            // It opens on its first control, drawn, not on the view itself.
            tryVerify(() => popover.view.Window.activeFocusItem !== popover.view
                            && popover.view.Window.activeFocusItem.activeFocusOnTab)
            const drawn = () => {
                for (let at = popover.view.Window.activeFocusItem, level = 0; at && level < 3;
                     at = at.parent, ++level) {
                    const ring = findChild(at, "focusRing")
                    if (ring !== null && ring.opacity === 1)
                        return true
                }
                return false
            }
            tryVerify(drawn, 1000, "the first control draws no ring")
            keyClick(Qt.Key_Escape)
            tryVerify(() => !popover.visible)
            verify(!model.isConfigPresented)
            verify(opener.activeFocus)
            verify(opener.visualFocus, "keyboard focus comes back drawn")
        }

        function test_tabGoesRoundThePopoverBothWays() {
            block("")
            present()
            const seen = []
            for (const modifiers of [Qt.NoModifier, Qt.ShiftModifier]) {
                const names = []
                for (let i = 0; i < 12; ++i) {
                    keyClick(Qt.Key_Tab, modifiers)
                    const item = popover.view.Window.activeFocusItem
                    let inside = false
                    for (let at = item; at; at = at.parent)
                        inside = inside || at === popover.view
                    verify(inside, "left the popover after " + names)
                    const ring = findChild(item, "focusRing")
                    verify(ring && ring.opacity === 1, item.objectName + " draws no ring")
                    if (names.length > 0 && item.objectName === names[0])
                        break
                    names.push(item.objectName)
                }
                seen.push(names)
            }
            verify(seen[0].length >= 3, seen[0])
            compare(seen[1].slice().sort(), seen[0].slice().sort())
        }

        // A tooltip that shows while the popover is open stays under it: where both lie, nothing
        // of the tooltip's box is drawn.
        function test_tooltipsStayUnderThePopover() {
            present()
            tipped.tipShown = true
            const tip = tipped.Basic.ToolTip.toolTip
            tryVerify(() => tip.opened)
            const root = window.Window.contentItem
            // Inside the tooltip's box, in its padding, where only its fill is drawn.
            const inBox = tip.background.mapToItem(root, 2, tip.background.height / 2)
            const popupItem = popover.contentItem.parent
            verify(popupItem.contains(popupItem.mapFromItem(root, inBox.x, inBox.y)),
                   "the tooltip does not overlap the popover")
            waitForRendering(window)
            const seen = grabImage(root).pixel(Math.round(inBox.x), Math.round(inBox.y))
            verify(!Qt.colorEqual(seen, tip.background.color),
                   "the tooltip's box is drawn over the popover")
            tipped.tipShown = false
        }

        function test_theModelClosesIt() {
            present()
            model.isConfigPresented = false
            tryVerify(() => !popover.visible)
        }

        function test_footerFollowsTheBlock_data() {
            return [
                { tag: "ready", enabled: false, block: "", title: "desktop.interpreter.start", on: true, reason: false },
                { tag: "pair", enabled: false, block: "invalidPair", title: "desktop.interpreter.start", on: false, reason: true },
                { tag: "direction", enabled: false, block: "noDirection", title: "desktop.interpreter.start", on: false, reason: true },
                { tag: "no driver", enabled: false, block: "virtualMicMissing", title: "desktop.interpreter.footer.install", on: true, reason: true },
                { tag: "outdated", enabled: false, block: "virtualMicOutdated", title: "desktop.interpreter.footer.update", on: true, reason: true },
                { tag: "permission", enabled: false, block: "systemAudioDenied", title: "desktop.interpreter.footer.permission", on: true, reason: true },
                { tag: "on, blocked", enabled: true, block: "noDirection", title: "desktop.interpreter.stop", on: true, reason: true },
            ]
        }
        function test_footerFollowsTheBlock(data) {
            block(data.block)
            testRig.setInterpreting(data.enabled)
            present()
            const button = popover.view.footerButton
            compare(button.text, data.title)
            compare(button.enabled, data.on)
            compare(button.opacity, data.on ? 1 : 0.5)
            compare(findChild(popover.view, "desktop.interpreter.reason").visible, data.reason)
        }

        function test_returnPressesTheFooterOnlyWhileEnabled() {
            block("noDirection")
            present()
            keyClick(Qt.Key_Return)
            wait(20)
            verify(!model.isEnabled)
            block("")
            keyClick(Qt.Key_Return)
            tryVerify(() => model.isEnabled)
            verify(popover.opened)
        }

        function test_permissionClosesAndOpensTheSettings() {
            block("systemAudioDenied")
            present()
            mouseClick(popover.view.footerButton)
            compare(window.systemAudioOpened, 1)
            verify(!model.isConfigPresented)
            tryVerify(() => !popover.visible)
        }

        // The start it asks for raises the driver's install prompt.
        function test_driverPromptClosesAndStarts() {
            block("virtualMicMissing")
            present()
            mouseClick(popover.view.footerButton)
            verify(!model.isConfigPresented)
            tryCompare(testRig.virtualMic, "promptKind", "install")
            verify(!model.isEnabled)
            // Later: the popover is back and says why nothing started.
            testRig.virtualMic.dismissPrompt()
            tryVerify(() => popover.opened)
            compare(popover.view.footer.reasonKey, "desktop.interpreter.reason.noDriver")
            verify(!model.isEnabled)
        }

        function test_aSwitchCallsItsSetterOnce() {
            present()
            mouseClick(popover.view.mineSwitch.toggle)
            tryVerify(() => model.readsMine)
            // The saved value came back: the switch stays on.
            verify(popover.view.mineSwitch.toggle.checked)
            // A change from elsewhere shows, and writes nothing back.
            testRig.setReads(false, true)
            verify(!popover.view.theirsSwitch.toggle.checked)
            wait(20)
            verify(!model.readsTheirs)
            verify(model.readsMine)
        }

        // A flip is saved; a change made while closed shows the next time.
        function test_reopeningStartsTheSwitchesFromTheModel() {
            present()
            mouseClick(popover.view.theirsSwitch.toggle)
            tryVerify(() => !model.readsTheirs)
            verify(!popover.view.theirsSwitch.toggle.checked)
            keyClick(Qt.Key_Escape)
            tryVerify(() => !popover.visible)
            testRig.setReads(true, false)
            present()
            verify(popover.view.theirsSwitch.toggle.checked)
            verify(model.readsTheirs)
        }

        function test_micNoteWhileMineIsOnAndTheMicrophoneOff() {
            present()
            const note = findChild(popover.view, "desktop.interpreter.micNote")
            verify(!note.visible)
            testRig.setReads(true, true)
            verify(note.visible)
            testRig.setMicrophoneOn(true)
            verify(!note.visible)
        }
    }
}
