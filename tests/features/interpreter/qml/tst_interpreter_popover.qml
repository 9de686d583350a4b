import QtQuick
import QtTest
import QtQuick.Templates as T
import QuorDesign
import QuorFeatures.Interpreter

// The interpreter popover over a stand-in interpreter model: Escape closes it and gives the
// keyboard back, the footer follows the block, and the switches call their setters once.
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

    QtObject {
        id: interpreter
        property bool isEnabled: false
        property bool readsTheirs: true
        property bool readsMine: false
        property bool showsMicNote: false
        property string blockedReason: ""
        property bool isConfigPresented: false
        property var calls: []
        function requestStart() { calls.push("start") }
        function requestStop() { calls.push("stop") }
        function requestReadsTheirs(on) { calls.push("theirs:" + on) }
        function requestReadsMine(on) { calls.push("mine:" + on) }
    }

    property int systemAudioOpened: 0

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
            interpreter: interpreter
            onOpenSystemAudioSettings: ++window.systemAudioOpened
        }
    }

    TestCase {
        name: "InterpreterPopover"
        when: windowShown

        function init() {
            interpreter.isEnabled = false
            interpreter.readsTheirs = true
            interpreter.readsMine = false
            interpreter.showsMicNote = false
            interpreter.blockedReason = ""
            interpreter.calls = []
            window.systemAudioOpened = 0
            interpreter.isConfigPresented = false
            tryVerify(() => !popover.visible)
        }

        function present() {
            opener.forceActiveFocus(Qt.TabFocusReason)
            interpreter.isConfigPresented = true
            tryVerify(() => popover.opened)
        }

        function test_escapeClosesAndGivesFocusBack() {
            present()
            verify(popover.view.activeFocus)
            keyClick(Qt.Key_Escape)
            tryVerify(() => !popover.visible)
            verify(!interpreter.isConfigPresented)
            verify(opener.activeFocus)
            verify(opener.visualFocus, "keyboard focus comes back drawn")
        }

        function test_theModelClosesIt() {
            present()
            interpreter.isConfigPresented = false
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
            interpreter.isEnabled = data.enabled
            interpreter.blockedReason = data.block
            present()
            const button = popover.view.footerButton
            compare(button.text, data.title)
            compare(button.enabled, data.on)
            compare(button.opacity, data.on ? 1 : 0.5)
            compare(findChild(popover.view, "desktop.interpreter.reason").visible, data.reason)
        }

        function test_returnPressesTheFooterOnlyWhileEnabled() {
            interpreter.blockedReason = "noDirection"
            present()
            keyClick(Qt.Key_Return)
            compare(interpreter.calls, [])
            interpreter.blockedReason = ""
            keyClick(Qt.Key_Return)
            compare(interpreter.calls, ["start"])
            verify(popover.opened)
        }

        function test_permissionClosesAndOpensTheSettings() {
            interpreter.blockedReason = "systemAudioDenied"
            present()
            mouseClick(popover.view.footerButton)
            compare(window.systemAudioOpened, 1)
            verify(!interpreter.isConfigPresented)
            tryVerify(() => !popover.visible)
        }

        function test_driverPromptClosesAndStarts() {
            interpreter.blockedReason = "virtualMicMissing"
            present()
            mouseClick(popover.view.footerButton)
            compare(interpreter.calls, ["start"])
            verify(!interpreter.isConfigPresented)
        }

        function test_aSwitchCallsItsSetterOnce() {
            present()
            mouseClick(popover.view.mineSwitch.toggle)
            compare(interpreter.calls, ["mine:true"])
            // The saved value comes back: no second call.
            interpreter.readsMine = true
            compare(interpreter.calls, ["mine:true"])
            // A change from elsewhere shows without a call.
            interpreter.readsTheirs = false
            verify(!popover.view.theirsSwitch.toggle.checked)
            compare(interpreter.calls, ["mine:true"])
        }

        function test_reopeningStartsTheSwitchesFromTheModel() {
            present()
            // A flip the model did not take...
            mouseClick(popover.view.theirsSwitch.toggle)
            compare(interpreter.calls, ["theirs:false"])
            verify(!popover.view.theirsSwitch.toggle.checked)
            keyClick(Qt.Key_Escape)
            tryVerify(() => !popover.visible)
            // ...is gone the next time.
            present()
            verify(popover.view.theirsSwitch.toggle.checked)
            compare(interpreter.calls, ["theirs:false"])
        }

        function test_micNoteWhileMineIsOnAndTheMicrophoneOff() {
            present()
            const note = findChild(popover.view, "desktop.interpreter.micNote")
            verify(!note.visible)
            interpreter.showsMicNote = true
            verify(note.visible)
        }
    }
}
