import QtQuick
import QtTest
import QuorFeatures.Workspace
import QuorDesign

// The assistant in the workspace over the real panel model (testPanel) with two stored chats:
// the workspace starts it, the column's panel sends through it, a transcript row asks about its
// line by keyboard and opens a collapsed column, and the chat list's two delete confirmations
// open from the model, take the keyboard and give it back.
TestCase {
    id: testCase
    name: "WorkspaceAssistant"
    when: windowShown
    visible: true
    width: 1400
    height: 800

    // The views read their texts through the one Texts lookup.
    Binding { target: Texts; property: "localizer"; value: testLocalizer }

    Component {
        id: viewComponent
        WorkspaceView {
            width: 1360
            height: 800
            workspace: testWorkspace
            navigation: testNavigation
        }
    }

    function init() {
        testNavigation.resetRoute()
        testSetup.setSession("idle", false)
        testWorkspace.desktop.assistantCollapsed = false
    }

    function cleanup() {
        testWorkspace.desktop.assistantCollapsed = false
        testSetup.setSession("idle", false)
    }

    // The store names conversations by UUID.
    readonly property var stored: [
        { id: "00000000-0000-4000-8000-00000000000a", title: "Trip", updatedAt: 1781524800000,
          messages: [{ role: "user", text: "Where to?" }, { role: "assistant", text: "Hue." }] },
        { id: "00000000-0000-4000-8000-00000000000b", title: "Menu", updatedAt: 1781524740000,
          messages: [{ role: "user", text: "Pho?" }, { role: "assistant", text: "Yes." }] },
    ]

    // The models as they are before the workspace starts them.
    function make() {
        testPanel.reset(stored, true, false)
        const view = createTemporaryObject(viewComponent, testCase,
                                           { assistant: testPanel.panel })
        verify(view)
        waitForRendering(view)
        return { view: view, assistant: testPanel.panel }
    }

    // The column's expanded content, once the column has built it (null while collapsed).
    function panelOf(view) {
        const content = findChild(view, "expandedContent")
        return content ? content.item : null
    }

    function find(item, name) {
        const found = findChild(item, name)
        verify(found, name)
        return found
    }

    function test_theColumnShowsThePanelAndSendsThroughTheModel() {
        const t = make()
        // The workspace started the chat, which loaded the stored chats.
        tryVerify(() => t.assistant.chat.listedConversations.length === 2)
        const panel = panelOf(t.view)
        verify(panel && panel.visible)
        compare(panel.panel, t.assistant)
        const field = panel.composer.textField
        field.forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_H)
        keyClick(Qt.Key_I)
        compare(t.assistant.chat.draft, "hi")
        keyClick(Qt.Key_Return)
        testPanel.settle()
        compare(testPanel.posts(), 1)

        // The collapse control folds the column into its rail.
        panel.collapseButton.clicked()
        verify(testWorkspace.desktop.assistantCollapsed)
        tryVerify(() => panelOf(t.view) === null)
    }

    function test_aRowAsksAboutItsLineByKeyboardAndOpensTheColumn() {
        testSetup.setSession("ended", true)
        testWorkspace.desktop.assistantCollapsed = true
        const t = make()
        const conversation = find(t.view, "conversation").item
        verify(conversation)
        tryVerify(() => conversation.list.itemAtIndex(0) !== null)
        const row = conversation.list.itemAtIndex(0)
        row.forceActiveFocus(Qt.TabFocusReason)
        verify(row.activeFocus)
        // The row's actions show while it has the keyboard; the ask button shows its ring.
        tryVerify(() => row.cluster && row.cluster.visible)
        keyClick(Qt.Key_Tab)
        compare(row.cluster.focused, "ask")
        verify(row.cluster.children[0].children[0].visualFocus)
        keyClick(Qt.Key_Space)
        verify(t.assistant.hasFocus)
        compare(t.assistant.focus.original, "Hello")
        verify(!testWorkspace.desktop.assistantCollapsed)
        // The panel comes back and puts the caret into its composer, holding the line.
        tryVerify(() => panelOf(t.view) !== null)
        const panel = panelOf(t.view)
        tryVerify(() => panel.composer.textField.activeFocus)
        compare(panel.composer.textField.text, "Hello")
    }

    function isRow(item) { return item.IceListKeyboard.role === IceListKeyboard.Row }
    // What holds the keyboard, by its identifier; a row of the transcript as "row".
    function focusName(view) {
        const item = view.Window.activeFocusItem
        if (!item)
            return ""
        return isRow(item) ? "row" : item.objectName
    }

    // During a live session Tab goes round the workspace and back the same way: the transcript
    // (entered on its newest row, with its ring and actions), the jump button, which shows once a
    // row has the keyboard and the list holds its place, the dock, the assistant's column down to
    // its composer's model picker and send button, and round again; lines that arrive meanwhile
    // neither take the keyboard nor drop it, and move no row that has it. Once the keyboard left
    // the transcript, the list follows the newest line again and the jump button goes.
    function test_tabGoesRoundTheWorkspaceBothWaysWhileLinesArrive() {
        testSetup.setSession("live", true)
        for (let i = 0; i < 12; ++i)
            testSetup.commitLine()
        const t = make()
        const panel = panelOf(t.view)
        t.assistant.chat.draft = "What did she mean?"
        const list = find(t.view, "conversation").item.list
        tryVerify(() => list.count === 13)
        const inTranscript = ["row", "desktop.row.ask", "desktop.jumpToLatest"]
        const cycle = inTranscript.concat(["desktop.dock.pause", "desktop.dock.stop",
                                           "desktop.assistant.chats",
                                           "desktop.assistant.collapse", "desktop.assistant.copy",
                                           "desktop.assistant.composer",
                                           "desktop.assistant.model", "desktop.assistant.send"])
        panel.composer.sendButton.forceActiveFocus(Qt.TabFocusReason)
        const atEnd = () => Math.abs(list.originY + list.contentHeight - list.height
                                     - list.contentY) < 2
        tryVerify(atEnd, 5000)
        let first = null
        let contentY = 0
        const unmoved = () => Math.abs(list.contentY - contentY) < 0.5
        // Held while the keyboard is in the transcript; following once it is not.
        const checkPlace = (name, what) => {
            if (inTranscript.includes(name)) {
                verify(unmoved(), what + ": the list holds its place")
            } else {
                tryVerify(atEnd, 5000, what + ": the list follows again")
                verify(!find(t.view, "conversation").item.jumpButton.visible)
            }
        }
        for (let round = 0; round < 2; ++round) {
            for (let i = 0; i < cycle.length; ++i) {
                keyClick(Qt.Key_Tab)
                tryCompare(testCase, "lastName", cycle[i], 2000,
                           "forward " + round + ": " + i, focusName(t.view))
                if (cycle[i] === "row") {
                    // The newest row first; then the row it was on, still in view.
                    const row = t.view.Window.activeFocusItem
                    if (round === 0)
                        first = row
                    contentY = list.contentY
                    verify(row === (round === 0 ? list.itemAtIndex(12) : first),
                           "round " + round + ": row " + row.index + " of " + list.count)
                    compare(findChild(row, "rowFocusRing").opacity, 1)
                    verify(row.cluster && row.cluster.visible)
                }
                // A line arrives while the keyboard is in the transcript and while it is not.
                if (i === 1 || i === 4)
                    testSetup.commitLine()
                wait(20)
                checkPlace(cycle[i], "forward " + round + ": " + i)
            }
        }
        // Back into the following transcript, where the jump button does not show, on the
        // newest row's last action, then the row.
        const backward = cycle.slice(0, cycle.length - 1).filter(name => name !== "desktop.jumpToLatest")
        for (let i = backward.length - 1; i >= 0; --i) {
            keyClick(Qt.Key_Backtab)
            tryCompare(testCase, "lastName", backward[i], 2000, "back " + i, focusName(t.view))
            if (backward[i] === "desktop.row.ask")
                contentY = list.contentY
            testSetup.commitLine()
            wait(20)
            checkPlace(backward[i], "back " + i)
        }
        keyClick(Qt.Key_Backtab)
        compare(focusName(t.view), "desktop.assistant.send")
    }
    property string lastName: ""
    Connections {
        target: testCase.Window.window
        function onActiveFocusItemChanged() {
            const item = testCase.Window.activeFocusItem
            testCase.lastName = !item ? "" : isRow(item) ? "row" : item.objectName
        }
    }

    function test_theDeleteConfirmationsOpenFromTheModelAndGiveTheKeyboardBack() {
        const t = make()
        const panel = panelOf(t.view)
        // Neither is made before it is first asked.
        compare(findChild(t.view, "deleteChatDialog"), null)
        compare(findChild(t.view, "deleteAllChatsDialog"), null)
        panel.chatsButton.forceActiveFocus(Qt.TabFocusReason)

        t.assistant.askToDelete(t.assistant.chat.listedConversations[0])
        const one = find(t.view, "deleteChatDialog")
        verify(one.isPresented)
        verify(String(one.message).indexOf("Trip") >= 0, one.message)
        // Cancel takes the keyboard first, so Space does not delete.
        tryVerify(() => one.cancelButton.activeFocus)
        keyClick(Qt.Key_Escape)
        verify(!one.isPresented)
        verify(!t.assistant.pendingChatDelete)
        compare(t.assistant.chat.listedConversations.length, 2)
        tryVerify(() => panel.chatsButton.activeFocus)

        t.assistant.askToDelete(t.assistant.chat.listedConversations[1])
        verify(one.isPresented)
        mouseClick(one.confirmButton)
        tryVerify(() => !one.isPresented)
        tryVerify(() => t.assistant.chat.listedConversations.length === 1)

        t.assistant.askToDeleteAll()
        const all = find(t.view, "deleteAllChatsDialog")
        verify(all.isPresented)
        verify(String(all.message).indexOf("1") >= 0, all.message)
        mouseClick(all.confirmButton)
        tryVerify(() => !all.isPresented)
        tryVerify(() => t.assistant.chat.listedConversations.length === 0)
        tryVerify(() => panel.chatsButton.activeFocus)
    }
}
