import QtQuick
import QtTest
import QtQuick.Controls.Basic
import QuorDesign
import QuorFeatures.Assistant

// The panel over the real panel and chat models (testPanel) with stored conversations: which
// child shows in which state, the header's buttons, Escape, keyboard focus and Tab order, and the
// scroll to the conversation's end as answers stream.
Item {
    id: window
    width: 400
    height: 760

    // The views read their texts through the one Texts lookup.
    Binding { target: Texts; property: "localizer"; value: testLocalizer }

    property int collapses: 0

    Component {
        id: viewComponent
        AssistantPanel {
            width: 380
            height: 740
            panel: testPanel.panel
            fastActions: testFastActions
            onCollapse: ++window.collapses
        }
    }

    TestCase {
        id: testCase
        name: "AssistantPanel"
        when: windowShown

        readonly property var line: ({ segmentID: "6f1c2a3b-4d5e-4f60-8a9b-0c1d2e3f4a5b",
                                       original: "Xin chào" })

        // The store names conversations by UUID; the tests by a number.
        function idOf(n) { return "00000000-0000-4000-8000-" + String(n).padStart(12, "0") }

        // A stored conversation `n` of `count` messages, questions and answers in turn.
        function conversation(n, count) {
            return { id: idOf(n), title: "Chat " + n, updatedAt: 1781524800000 - n * 60000,
                     messages: messages(count) }
        }

        function messages(n) {
            const out = []
            for (let i = 0; i < n; ++i)
                out.push({ role: i % 2 ? "assistant" : "user", text: "text " + i })
            return out
        }

        // Fresh models over `stored` with conversation `open` open (none: a new, empty chat),
        // then the view.
        function make(props) {
            testPanel.reset(props.stored || [])
            if (props.open !== undefined)
                testPanel.open(idOf(props.open))
            else
                testPanel.panel.newChat()
            const view = createTemporaryObject(viewComponent, window, props.view || {})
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
                stored: [conversation(1, data.messages)],
                open: data.messages > 0 ? 1 : undefined,
                view: { notice: data.notice ? notice : null }
            })
            testPanel.setFocus(data.focus ? line : null)
            view.panel.showsChatList = data.list
            waitForRendering(view)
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
            // The offscreen platform turns hover off; desktops have it on.
            button.hoverEnabled = true
            mouseMove(button)
            tryVerify(() => button.hovered && button.ToolTip.toolTip.visible)
            mouseClick(button)
            verify(view.panel.showsChatList)
            compare(button.Accessible.name, tr("desktop.assistant.chatsClose"))
            compare(button.objectName, "desktop.assistant.chats")
            compare(button.ToolTip.text, tr("desktop.assistant.chats"))
            // The tip of what the button was goes with the press, and comes back on a new hover.
            tryVerify(() => !button.ToolTip.toolTip.visible)
            mouseMove(view, 1, view.height - 1)
            mouseMove(button)
            tryVerify(() => button.ToolTip.toolTip.visible)
            mouseMove(view, 1, view.height - 1)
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
                { tag: "list, nothing asked", list: true, ask: "", after: false },
                { tag: "list, one chat asked", list: true, ask: "one", after: true },
                { tag: "list, all asked", list: true, ask: "all", after: true },
                { tag: "no list", list: false, ask: "", after: false },
            ]
        }

        function test_escape(data) {
            const view = make({ stored: [conversation(2, 2)] })
            view.panel.showsChatList = data.list
            if (data.ask === "one")
                view.panel.askToDelete({ id: idOf(2) })
            else if (data.ask === "all")
                view.panel.askToDeleteAll()
            compare(view.panel.isAskingToDelete, data.ask !== "")
            view.chatsButton.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Escape)
            compare(view.panel.showsChatList, data.after)
        }

        function test_focusRequestWithLineFocusesComposer() {
            const view = make({})
            view.chatsButton.forceActiveFocus(Qt.TabFocusReason)
            // A line that is only quoted, not asked about, leaves the keyboard focus where it is.
            testPanel.setFocus(line)
            wait(0)
            verify(view.chatsButton.activeFocus)
            testPanel.setFocus(null)
            // Asking about a line: the conversation replaces the intro and the caret moves.
            view.panel.ask({ id: line.segmentID, original: line.original })
            compare(view.panel.chat.draft, line.original)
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
            // The hint's action writes the draft.
            verify(view.panel.chat.draft !== "")
            tryVerify(() => view.composer.textField.activeFocus)
        }

        // Without a line chosen, "Explain this" leaves its instruction in the composer, asking
        // nothing yet: what the user types next is its input, after "Input:".
        function test_aHintWaitsForItsInputAfterTheInstruction() {
            const view = make({ view: { languages: { target: "vi" } } })
            const hint = findAll(view, "desktop.assistant.hint")
                .find((h) => h.Accessible.name === "Explain this")
            verify(hint)
            mouseClick(hint)
            const field = view.composer.textField
            tryVerify(() => field.activeFocus)
            const draft = view.panel.chat.draft
            verify(draft.endsWith("Input:"), draft)
            compare(field.cursorPosition, field.length)
            keyClick(Qt.Key_W)
            compare(view.panel.chat.draft, draft + "w")
            compare(view.messageCount, 0)
        }

        function test_tabOrder() {
            // One question without an answer yet: no copy button between header and composer.
            const view = make({ stored: [conversation(1, 1)], open: 1 })
            view.panel.chat.draft = "Hello"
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
            verify(view.composer.modelPicker.activeFocus)
            keyClick(Qt.Key_Tab)
            verify(view.composer.sendButton.activeFocus)
            compare(view.focusField, "send")
            shot(view, "panel-send-focused")
        }

        // A chat opened from the list with Space leaves the keys in the composer; deleting every
        // chat from the footer leaves them on the emptied list's first control.
        function test_theKeysStayOnAControlAsTheListChanges() {
            const view = make({ stored: [conversation(1, 2), conversation(2, 2)], open: 1 })
            view.panel.showsChatList = true
            const list = find(view, "panelChatList")
            tryVerify(() => list.list.itemAtIndex(1) !== null)
            list.list.itemAtIndex(1).openButton.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Space)
            tryVerify(() => !view.panel.showsChatList)
            tryVerify(() => view.composer.textField.activeFocus)

            view.panel.showsChatList = true
            const deleteAll = list.footer.deleteAllButton
            tryVerify(() => shown(deleteAll))
            deleteAll.forceActiveFocus(Qt.TabFocusReason)
            view.panel.askToDeleteAll()
            view.panel.confirmDeleteAllChats()
            tryVerify(() => !shown(deleteAll))
            tryVerify(() => find(list, "desktop.assistant.chatsNew").activeFocus)
        }

        // A notice that comes in under the intro takes its room from the view's top: the intro's
        // last line stays in sight above the notice, and the view returns when it goes.
        function test_aNoticeLeavesTheIntrosEndInSight() {
            const view = make({})
            verify(view.showsIntro)
            const flick = view.scrollView.contentItem
            view.height += flick.contentHeight - flick.height + 2
            waitForRendering(view)
            const note = find(view, "introContextNote")
            const bottom = () => note.mapToItem(flick, 0, note.height).y
            verify(bottom() <= flick.height)
            view.notice = { tone: "error", title: tr("assistant.chat.error.temporary"), detail: "" }
            waitForRendering(view)
            verify(flick.contentHeight > flick.height, "the notice takes room from the view")
            verify(bottom() <= flick.height, "the last line ends at " + bottom() + " of "
                                             + flick.height)
            view.notice = null
            waitForRendering(view)
            compare(flick.contentY, 0)
        }

        function test_scrollsToEndWhenKeyChanges() {
            const view = make({ stored: [conversation(1, 1), conversation(2, 3)], open: 1,
                                view: { height: 420 } })
            const flick = view.scrollView.contentItem
            // The bottom anchor meets the bottom edge; the inset under it stays below.
            const end = () => flick.contentHeight - flick.height - 20
            verify(flick.contentHeight > flick.height)
            tryCompare(flick, "contentY", end())

            // A question and its answer's first piece, and each longer text, scroll back to the
            // end.
            flick.contentY = 0
            testPanel.ask("And then?")
            tryVerify(() => flick.contentY > 0 && flick.contentY === end())
            flick.contentY = 0
            testPanel.delta("It went on for a while, and then it went on a little further.")
            tryVerify(() => flick.contentY > 0 && flick.contentY === end())

            // The open conversation's stream ending changes the key once more.
            flick.contentY = 0
            testPanel.done()
            tryVerify(() => flick.contentY > 0 && flick.contentY === end())

            // Another conversation's stream leaves the key alone.
            view.panel.newChat()
            testPanel.ask("Elsewhere?")
            testPanel.open(idOf(1))
            tryVerify(() => flick.contentY > 0 && flick.contentY === end())
            const key = view.scrollKey
            // Scrolled up as a user does (a drag ends following): the open conversation may still
            // be laying itself out, and while the view follows its end it would scroll there.
            flick.contentY = 0
            flick.movementStarted()
            verify(!view.followsEnd)
            testPanel.delta("Growing elsewhere")
            compare(view.scrollKey, key)
            wait(0)
            compare(flick.contentY, 0)
            testPanel.done()

            // Another conversation scrolls to its end; an empty one never scrolls.
            testPanel.open(idOf(2))
            tryVerify(() => flick.contentY > 0 && flick.contentY === end())
            flick.contentY = 0
            view.panel.newChat()
            wait(0)
            verify(view.showsIntro)
            compare(flick.contentY, 0)
        }
    }
}
