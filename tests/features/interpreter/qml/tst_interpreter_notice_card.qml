import QtQuick
import QtTest
import QuorDesign
import QuorFeatures.Interpreter

// A notice's action button follows Space, Return and Enter while it has the keyboard, and no key
// it takes goes on to the view around it.
TestCase {
    id: testCase
    name: "InterpreterNoticeCard"
    when: windowShown
    visible: true
    width: 500
    height: 200

    Component {
        id: noticeComponent
        FocusScope {
            property alias card: card
            property int runs: 0
            property var keysAround: []
            width: 480
            height: 150
            Keys.onPressed: (event) => { keysAround = keysAround.concat([event.key]) }
            InterpreterNoticeCard {
                id: card
                width: 460
                tone: "warning"
                systemImage: "exclamationmark.triangle"
                message: "The virtual microphone is not installed."
                action: ({ title: "Install", symbol: "arrow.down.circle", identifier: "notice.install",
                           run: () => card.parent.runs += 1 })
            }
        }
    }

    function test_theActionFollowsSpaceReturnAndEnter() {
        const host = createTemporaryObject(noticeComponent, testCase)
        const button = findChild(host.card, "notice.install")
        verify(button)
        button.forceActiveFocus(Qt.TabFocusReason)
        verify(button.visualFocus)
        keyClick(Qt.Key_Space)
        keyClick(Qt.Key_Return)
        keyClick(Qt.Key_Enter)
        compare(host.runs, 3)
        compare(host.keysAround, [])
    }
}
