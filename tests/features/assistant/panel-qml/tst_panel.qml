import QtQuick
import QtTest
import QtQuick.Controls.Basic
import QuorDesign
import QuorFeatures.Assistant

// The panel over stand-in panel and chat models: which child shows in which state, the header's
// buttons, Escape, keyboard focus and Tab order, and the scroll to the conversation's end.
Item {
    id: window
    width: 400
    height: 760

    // The views read their texts through the one Texts lookup.
    Binding { target: Texts; property: "localizer"; value: testLocalizer }

    property int collapses: 0

    Component {
        id: chatComponent
        QtObject {
            property string draft: ""
            property bool canSend: true
            property string streamingConversationID: ""
            property string modelChoice: ""
            property var current: ({ id: "c1", messageCount: 0, lastTextLength: 0 })
            property var listedConversations: []
            property var unsavedConversationIDs: []
            function startStop() {}
            function selectModel(id) { modelChoice = id }
        }
    }

    Component {
        id: panelComponent
        QtObject {
            property QtObject chat
            property var focus: null
            property int focusRequest: 0
            property bool showsChatList: false
            property var pendingChatDelete: null
            property bool asksToDeleteAllChats: false
            readonly property bool isAskingToDelete: pendingChatDelete !== null || asksToDeleteAllChats
            property string panelState: "available"
            property var account: ({ hasPendingDeletion: false })
            property var hints: []
            function fillHint(actionId) {
                hints = hints.concat([actionId])
                showsChatList = false
                chat.draft = "Hint " + actionId
            }
            function startSend() {}
            function now() { return new Date(Date.UTC(2026, 5, 15, 12)) }
            function newChat() {}
            function startOpen(id) {}
            function markdown(message) { return [] }
            function startRetry() {}
            function clearFocus() { focus = null }
        }
    }

    Component {
        id: viewComponent
        AssistantPanel {
            width: 380
            height: 740
            fastActions: testFastActions
            onCollapse: ++window.collapses
        }
    }

    TestCase {
        id: testCase
        name: "AssistantPanel"
        when: windowShown

        readonly property var line: ({ segmentID: "s1", time: 12, original: "Xin chào" })

        function make(props) {
            const chat = createTemporaryObject(chatComponent, testCase, props.chat || {})
            const panelProps = Object.assign({ chat: chat }, props.panel || {})
            const panel = createTemporaryObject(panelComponent, testCase, panelProps)
            const view = createTemporaryObject(viewComponent, window,
                                               Object.assign({ panel: panel }, props.view || {}))
            window.collapses = 0
            waitForRendering(view)
            return view
        }

        function find(item, name) {
            if (item.objectName === name)
                return item
            for (let i = 0; i < item.children.length; ++i) {
                const found = find(item.children[i], name)
                if (found)
                    return found
            }
            return null
        }

        function shown(item) {
            for (let at = item; at; at = at.parent)
                if (!at.visible)
                    return false
            return true
        }

        function shows(view, name) {
            const item = find(view, name)
            return item !== null && shown(item)
        }

        function tr(key) { return testLocalizer.text(key) }

        function shot(item, name) {
            if (testShotDir === "")
                return
            grabImage(item).save(testShotDir + "/" + name + ".png")
        }

        // The open conversation as the chat model shows it.
        function conv(id, messages) {
            const last = messages.length > 0 ? messages[messages.length - 1] : null
            return { id: id, messageCount: messages.length,
                     lastTextLength: last ? last.text.length : 0 }
        }

        function messages(n, lastText) {
            const out = []
            for (let i = 0; i < n; ++i)
                out.push({ id: "m" + i, role: i % 2 ? "assistant" : "user",
                           text: i === n - 1 && lastText !== undefined ? lastText : "text " + i })
            return out
        }

        function test_childInEachState_data() {
            return [
                { tag: "empty chat", messages: 0, focus: false, list: false, notice: false,
                  intro: true, conversation: false, chatList: false },
                { tag: "chat with a message", messages: 1, focus: false, list: false,
                  notice: true, intro: false, conversation: true, chatList: false },
                { tag: "empty chat, line waiting", messages: 0, focus: true, list: false,
                  notice: false, intro: false, conversation: true, chatList: false },
                { tag: "chat list", messages: 1, focus: false, list: true, notice: true,
                  intro: false, conversation: false, chatList: true },
            ]
        }

        function test_childInEachState(data) {
            const notice = { tone: "warning", title: "Not saved", detail: "" }
            const view = make({
                chat: { current: conv("c1", messages(data.messages)) },
                panel: { focus: data.focus ? line : null, showsChatList: data.list },
                view: { notice: data.notice ? notice : null }
            })
            compare(shows(view, "desktop.assistant.hint") || shows(view, "introBadge"), data.intro)
            compare(shows(view, "conversationKicker"), data.conversation)
            compare(shows(view, "panelChatList"), data.chatList)
            // Composer, notices and disclaimer belong to the conversation's side only.
            compare(shows(view, "panelComposer"), !data.chatList)
            compare(shows(view, "panelDisclaimer"), !data.chatList)
            compare(shows(view, "desktop.assistant.notice"), data.notice && !data.chatList)
            verify(shows(view, "panelHeader"))
            shot(view, "panel-" + data.tag.replace(/[ ,]+/g, "-"))
        }

        function test_chatsButton() {
            const view = make({})
            const button = view.chatsButton
            compare(button.objectName, "desktop.assistant.chats")
            compare(button.Accessible.name, tr("desktop.assistant.chatsOpen"))
            compare(button.ToolTip.text, tr("desktop.assistant.chats"))
            mouseClick(button)
            verify(view.panel.showsChatList)
            compare(button.Accessible.name, tr("desktop.assistant.chatsClose"))
            compare(button.objectName, "desktop.assistant.chats")
            compare(button.ToolTip.text, tr("desktop.assistant.chats"))
            shot(view, "panel-chat-list")

            // One toggle per key press, for both keys.
            button.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Space)
            verify(!view.panel.showsChatList)
            keyClick(Qt.Key_Return)
            verify(view.panel.showsChatList)
        }

        function test_collapseButton() {
            const view = make({})
            const button = view.collapseButton
            compare(button.objectName, "desktop.assistant.collapse")
            compare(button.Accessible.name, tr("desktop.assistant.collapse"))
            mouseClick(button)
            compare(window.collapses, 1)
            compare(view.objectName, "desktop.assistant")
        }

        function test_escape_data() {
            return [
                { tag: "list, nothing asked", list: true, pending: null, all: false, after: false },
                { tag: "list, one chat asked", list: true, pending: { id: "c2" }, all: false,
                  after: true },
                { tag: "list, all asked", list: true, pending: null, all: true, after: true },
                { tag: "no list", list: false, pending: null, all: false, after: false },
            ]
        }

        function test_escape(data) {
            const view = make({ panel: { showsChatList: data.list, pendingChatDelete: data.pending,
                                         asksToDeleteAllChats: data.all } })
            view.chatsButton.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Escape)
            compare(view.panel.showsChatList, data.after)
        }

        function test_focusRequestWithLineFocusesComposer() {
            const view = make({})
            view.chatsButton.forceActiveFocus(Qt.TabFocusReason)
            // Without a line the keyboard focus stays where it is.
            ++view.panel.focusRequest
            wait(0)
            verify(view.chatsButton.activeFocus)
            // Asking about a line: the conversation replaces the intro and the caret moves.
            view.panel.focus = line
            ++view.panel.focusRequest
            tryVerify(() => view.composer.textField.activeFocus)
            compare(view.focusField, "composer")
            verify(shows(view, "conversationKicker"))
        }

        function findAll(item, name, found) {
            found = found || []
            if (item.objectName === name)
                found.push(item)
            for (let i = 0; i < item.children.length; ++i)
                findAll(item.children[i], name, found)
            return found
        }

        function test_hintFillsDraftAndFocusesComposer() {
            const view = make({ view: { languages: { target: "vi" } } })
            // The hints name the language pair's target.
            const names = findAll(view, "desktop.assistant.hint").map((h) => h.Accessible.name)
            verify(names.some((name) => name.indexOf("Vietnamese") >= 0), names.join(", "))
            const hint = find(view, "desktop.assistant.hint")
            verify(hint)
            verify(!view.composer.textField.activeFocus)
            mouseClick(hint)
            compare(view.panel.hints.length, 1)
            compare(view.panel.chat.draft, "Hint " + view.panel.hints[0])
            tryVerify(() => view.composer.textField.activeFocus)
        }

        function test_tabOrder() {
            const view = make({ chat: { draft: "Hello",
                                        current: conv("c1", messages(2)) } })
            view.chatsButton.forceActiveFocus(Qt.TabFocusReason)
            verify(find(view.chatsButton, "focusRing").visible)
            keyClick(Qt.Key_Tab)
            verify(view.collapseButton.activeFocus)
            verify(find(view.collapseButton, "focusRing").visible)
            verify(!find(view.chatsButton, "focusRing").visible)
            keyClick(Qt.Key_Tab)
            verify(view.composer.textField.activeFocus)
            compare(view.focusField, "composer")
            keyClick(Qt.Key_Tab)
            verify(view.composer.sendButton.activeFocus)
            compare(view.focusField, "send")
            shot(view, "panel-send-focused")
        }

        function test_scrollsToEndWhenKeyChanges() {
            const view = make({ view: { height: 420 },
                                chat: { current: conv("c1", messages(1)) } })
            const flick = view.scrollView.contentItem
            verify(flick.contentHeight > flick.height)
            // The bottom anchor meets the bottom edge; the inset under it stays below.
            const end = flick.contentHeight - flick.height - 20
            tryCompare(flick, "contentY", end)
            const chat = view.panel.chat

            // A longer last text (a streamed delta) scrolls back to the end.
            flick.contentY = 0
            chat.current = conv("c1", messages(1, "text 0 and more"))
            tryCompare(flick, "contentY", end)

            // The open conversation's stream ending changes the key once more.
            chat.streamingConversationID = "c1"
            flick.contentY = 0
            chat.streamingConversationID = ""
            tryCompare(flick, "contentY", end)

            // Another open conversation's stream leaves the key alone.
            flick.contentY = 0
            chat.streamingConversationID = "c9"
            compare(view.scrollKey, "c1-1-15-false")
            wait(0)
            compare(flick.contentY, 0)

            // Another conversation scrolls to its end; an empty one never scrolls.
            chat.current = conv("c2", messages(3))
            tryCompare(flick, "contentY", flick.contentHeight - flick.height - 20)
            flick.contentY = 0
            chat.current = conv("c3", [])
            chat.current = conv("c4", [])
            wait(0)
            verify(view.showsIntro)
            compare(flick.contentY, 0)
        }
    }
}
