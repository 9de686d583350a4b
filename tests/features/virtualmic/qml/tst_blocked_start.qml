import QtQuick
import QtTest
import QtQuick.Templates as T
import QuorDesign
import QuorFeatures.Interpreter
import QuorFeatures.VirtualMic

// A session start that interpreting blocks for want of the virtual microphone, over the real
// models (`testRig`) with the popover and the driver's prompt as the main window lays them: one
// question at a time, on top and with the keyboard, then the popover that says why.
Item {
    id: window
    width: 900
    height: 700

    Binding { target: Texts; property: "localizer"; value: texts }
    QtObject {
        id: texts
        function text(key, args) { return key }
    }

    readonly property InterpreterModel model: testRig.interpreter

    T.AbstractButton {
        id: start
        objectName: "start"
        x: 420
        y: 620
        width: 44
        height: 44
        focusPolicy: Qt.TabFocus
        InterpreterPopover {
            id: popover
            interpreter: window.model
        }
    }

    VirtualMicPrompt {
        id: prompt
        virtualMic: testRig.virtualMic
    }

    TestCase {
        name: "BlockedStart"
        when: windowShown

        function init() {
            testRig.reset()
            tryVerify(() => !popover.visible && !prompt.visible)
        }

        function startBlocked(driver) {
            testRig.setReads(true, true)
            testRig.setDriver(driver)
            testRig.setInterpreting(true)
            start.forceActiveFocus(Qt.TabFocusReason)
            model.requestStartSession()
        }

        function test_thePromptAsksFirstThenThePopoverSaysWhy() {
            startBlocked("notInstalled")
            tryVerify(() => prompt.isPresented)
            wait(50)
            verify(!popover.visible, "the popover waits for the prompt's answer")
            verify(!model.isConfigPresented)
            verify(prompt.confirmButton.activeFocus, "the prompt has the keyboard")
            keyClick(Qt.Key_Escape)
            tryVerify(() => popover.opened)
            verify(!prompt.isPresented)
            compare(findChild(popover.view, "desktop.interpreter.reason").visible, true)
            tryVerify(() => popover.view.activeFocus, 1000, "the popover has the keyboard")
            keyClick(Qt.Key_Escape)
            tryVerify(() => !popover.visible)
            verify(start.activeFocus, "the keyboard comes back to the start")
        }

        // No prompt to ask (a restart is awaited): the popover says why at once.
        function test_withoutAPromptThePopoverOpensAtOnce() {
            startBlocked("needsRestart")
            tryVerify(() => popover.opened)
            verify(!prompt.isPresented)
            keyClick(Qt.Key_Escape)
            tryVerify(() => !popover.visible)
        }
    }
}
