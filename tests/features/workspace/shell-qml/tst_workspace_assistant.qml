import QtQuick
import QtTest
import QuorFeatures.Workspace
import QuorDesign

// The assistant in the workspace over a stand-in panel model: the column's panel sends through
// the model, a transcript row asks about its line by keyboard and opens a collapsed column, and
// the chat list's two delete confirmations open from the model, take the keyboard and give it
// back.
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
        id: assistantComponent
        QtObject {
            property int begins: 0
            property int sends: 0
            property var asked: []
            property int cancels: 0
            property int confirms: 0
            property int confirmsAll: 0
            property var focus: null
            property int focusRequest: 0
            property bool showsChatList: false
            property var pendingChatDelete: null
            property bool asksToDeleteAllChats: false
            readonly property bool isAskingToDelete: pendingChatDelete !== null || asksToDeleteAllChats
            readonly property bool canSend: chat.canSend
            property string panelState: "available"
            property var notice: null
            property var account: ({ hasPendingDeletion: false })
            property QtObject chat: QtObject {
                property string draft: ""
                property bool canSend: true
                property string streamingConversationID: ""
                property string modelChoice: "local/brief"
                property var availableModels: ["local/brief"]
                property var current: ({ id: "c1", messageCount: 0, lastTextLength: 0 })
                property var listedConversations: [{ id: "a", title: "Trip", updatedAt: 0 },
                                                   { id: "b", title: "Menu", updatedAt: 0 }]
                property var unsavedConversationIDs: []
                function startStop() {}
                function selectModel(id) {}
            }
            function begin() { ++begins }
            function startSend() { ++sends }
            function startRetry() {}
            function startOpen(id) {}
            function newChat() {}
            function now() { return new Date() }
            function markdown(message) { return [] }
            function clearFocus() { focus = null }
            function fillHint(id) {}
            // In the panel model's order: the request, then the line it is about.
            function ask(segment) {
                asked = asked.concat([segment])
                showsChatList = false
                ++focusRequest
                focus = { segmentID: segment.id, original: segment.original }
                chat.draft = segment.original
            }
            function startRun(action, segment) {}
            function askToDelete(summary) { pendingChatDelete = summary }
            function cancelChatDelete() { ++cancels; pendingChatDelete = null }
            function confirmChatDelete() { ++confirms; pendingChatDelete = null }
            function askToDeleteAll() { asksToDeleteAllChats = true }
            function confirmDeleteAllChats() { ++confirmsAll; asksToDeleteAllChats = false }
        }
    }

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

    function make() {
        const assistant = createTemporaryObject(assistantComponent, testCase)
        const view = createTemporaryObject(viewComponent, testCase, { assistant: assistant })
        verify(view)
        waitForRendering(view)
        return { view: view, assistant: assistant }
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
        compare(t.assistant.begins, 1)
        const panel = panelOf(t.view)
        verify(panel && panel.visible)
        compare(panel.panel, t.assistant)
        const field = panel.composer.textField
        field.forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_H)
        keyClick(Qt.Key_I)
        compare(t.assistant.chat.draft, "hi")
        keyClick(Qt.Key_Return)
        compare(t.assistant.sends, 1)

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
        compare(t.assistant.asked.length, 1)
        compare(t.assistant.asked[0].original, "Hello")
        verify(!testWorkspace.desktop.assistantCollapsed)
        // The panel comes back and puts the caret into its composer, holding the line.
        tryVerify(() => panelOf(t.view) !== null)
        const panel = panelOf(t.view)
        tryVerify(() => panel.composer.textField.activeFocus)
        compare(panel.composer.textField.text, "Hello")
    }

    function test_theDeleteConfirmationsOpenFromTheModelAndGiveTheKeyboardBack() {
        const t = make()
        const panel = panelOf(t.view)
        const one = find(t.view, "deleteChatDialog")
        const all = find(t.view, "deleteAllChatsDialog")
        panel.chatsButton.forceActiveFocus(Qt.TabFocusReason)

        t.assistant.askToDelete(t.assistant.chat.listedConversations[0])
        verify(one.isPresented)
        verify(String(one.message).indexOf("Trip") >= 0, one.message)
        // Cancel takes the keyboard first, so Space does not delete.
        tryVerify(() => one.cancelButton.activeFocus)
        keyClick(Qt.Key_Escape)
        verify(!one.isPresented)
        compare(t.assistant.cancels, 1)
        compare(t.assistant.pendingChatDelete, null)
        tryVerify(() => panel.chatsButton.activeFocus)

        t.assistant.askToDelete(t.assistant.chat.listedConversations[1])
        verify(one.isPresented)
        mouseClick(one.confirmButton)
        compare(t.assistant.confirms, 1)
        tryVerify(() => !one.isPresented)
        compare(t.assistant.cancels, 1)

        t.assistant.askToDeleteAll()
        verify(all.isPresented)
        verify(String(all.message).indexOf("2") >= 0, all.message)
        mouseClick(all.confirmButton)
        compare(t.assistant.confirmsAll, 1)
        tryVerify(() => !all.isPresented)
        tryVerify(() => panel.chatsButton.activeFocus)
    }
}
