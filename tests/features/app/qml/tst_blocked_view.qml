import QtQuick
import QtTest
import QuorFeatures.App

TestCase {
    id: testCase
    name: "BlockedView"
    when: windowShown
    visible: true
    width: 1024
    height: 700

    Component {
        id: blocked
        BlockedView { width: testCase.width; height: testCase.height }
    }

    function find(item, name) { return findChild(item, name) }

    function test_whatEachReasonShows_data() {
        return [
            { tag: "update with address", kind: "forceUpdate", payload: "https://quortech.io/get",
              button: true, body: "blocked.update.body", title: "blocked.update.title" },
            { tag: "update without address", kind: "forceUpdate", payload: undefined,
              button: false, body: "blocked.update.body", title: "blocked.update.title" },
            { tag: "kill switch with message", kind: "killSwitch", payload: "Back at <b>5</b>",
              button: false, body: "Back at <b>5</b>", title: "blocked.killSwitch.title" },
            { tag: "kill switch with an empty message", kind: "killSwitch", payload: "",
              button: false, body: "", title: "blocked.killSwitch.title" },
            { tag: "kill switch without message", kind: "killSwitch", payload: undefined,
              button: false, body: "blocked.killSwitch.body", title: "blocked.killSwitch.title" },
        ]
    }

    function test_whatEachReasonShows(data) {
        const view = createTemporaryObject(blocked, testCase, { kind: data.kind, payload: data.payload })
        verify(view)
        compare(view.hasButton, data.button, "hasButton")
        compare(find(view, "blockedUpdateButton").visible, data.button)
        compare(find(view, "blockedBody").text, data.body)
        compare(find(view, "blockedBody").textFormat, Text.PlainText)
        compare(find(view, "blockedTitle").text, data.title)
    }

    // A screen reader hears the title and the body; the keyboard starts on the button when there
    // is one, else on the body, and Tab keeps reaching it.
    function test_readableAndReachable_data() { return test_whatEachReasonShows_data() }
    function test_readableAndReachable(data) {
        const view = createTemporaryObject(blocked, testCase, { kind: data.kind, payload: data.payload })
        const title = find(view, "blockedTitle")
        const body = find(view, "blockedBody")
        compare(title.Accessible.role, Accessible.Heading)
        compare(title.Accessible.name, data.title)
        compare(body.Accessible.role, Accessible.StaticText)
        compare(body.Accessible.name, data.body)
        const first = data.button ? find(view, "blockedUpdateButton") : body
        tryCompare(first, "activeFocus", true)
        keyClick(Qt.Key_Tab)
        verify(body.activeFocus || find(view, "blockedUpdateButton").activeFocus)
        compare(find(body, "focusRing").shown, body.activeFocus)
    }

    // The button hands the address to the desktop; when nothing can open it, the screen says so
    // with the address, and the next click that opens it takes the note away.
    function test_anAddressNoBrowserOpensIsShown() {
        const address = "https://quortech.io/get"
        const view = createTemporaryObject(blocked, testCase, { kind: "forceUpdate", payload: address })
        const note = find(view, "blockedOpenFailed")
        const button = find(view, "blockedUpdateButton")
        const at = button.mapToItem(view, 0, 0)
        testLinks.opened = []
        testLinks.opens = false
        mouseClick(button)
        compare(testLinks.opened, [address])
        compare(note.visible, true)
        // The button stays under the pointer; the note lies wholly below it.
        compare(button.mapToItem(view, 0, 0), at)
        verify(note.mapToItem(view, 0, 0).y >= at.y + button.height)
        compare(note.text, "blocked.update.openFailed %@")
        compare(note.Accessible.role, Accessible.AlertMessage)
        compare(note.Accessible.name, note.text)
        testLinks.opens = true
        find(view, "blockedUpdateButton").forceActiveFocus()
        keyClick(Qt.Key_Space)
        compare(testLinks.opened, [address, address])
        compare(note.visible, false)
    }

    function test_theStackStaysNarrowAndCentred() {
        const view = createTemporaryObject(blocked, testCase, { kind: "forceUpdate", payload: "https://quortech.io" })
        const stack = find(view, "blockedStack")
        compare(stack.width, 340)
        fuzzyCompare(stack.x + stack.width / 2, view.width / 2, 1)
        fuzzyCompare(stack.y + stack.height / 2, view.height / 2, 1)
    }

    function test_identifiersAreTheTables() {
        compare(AccessibilityIDs.mac.main, "mac.main")
        compare(AccessibilityIDs.languages.row("auto"), AccessibilityIDs.languages.auto)
        compare(AccessibilityIDs.meeting.speak(""), "meeting..speak")
        compare(AccessibilityIDs.assistantList.row(-2), "assistant.list.row.-2")
    }
}
