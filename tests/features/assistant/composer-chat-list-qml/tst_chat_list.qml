import QtQuick
import QtTest
import QuorDesign
import QuorFeatures.Assistant

// The chat list over a stand-in panel and chat model: empty state and footer, the rows' flags,
// Escape with and without a confirmation open, the blocked card, and the keyboard on its buttons.
Item {
    id: window
    width: 380
    height: 520

    // The views read their texts through the one Texts lookup.
    Binding { target: Texts; property: "localizer"; value: testLocalizer }

    readonly property double noon: Date.UTC(2026, 5, 15, 12, 0, 0)

    property var deletedChats: []
    property int deleteAlls: 0

    Component {
        id: chatComponent
        QtObject {
            property var listedConversations: []
            property var current: ({ id: "" })
            property string streamingConversationID: ""
            property var unsavedConversationIDs: []
        }
    }

    Component {
        id: panelComponent
        QtObject {
            property QtObject chat
            property string panelState: "available"
            property var pendingChatDelete: null
            property bool asksToDeleteAllChats: false
            readonly property bool isAskingToDelete: pendingChatDelete !== null || asksToDeleteAllChats
            property bool showsChatList: true
            property int newChats: 0
            property var opened: []
            function now() { return new Date(window.noon) }
            function newChat() { ++newChats; showsChatList = false }
            function startOpen(id) { opened = opened.concat([id]); showsChatList = false }
        }
    }

    Component {
        id: listComponent
        AssistantChatList {
            width: 360
            height: 500
            onDeleteChat: (chat) => { window.deletedChats = window.deletedChats.concat([chat.id]) }
            onDeleteAll: ++window.deleteAlls
        }
    }

    TestCase {
        id: testCase
        name: "AssistantChatList"
        when: windowShown

        function summaries(ids) {
            return ids.map((id, i) => ({ id: id, title: "Chat " + id,
                                         updatedAt: window.noon - i * 60000 }))
        }

        function make(chatProperties, panelProperties) {
            window.deletedChats = []
            window.deleteAlls = 0
            const chat = createTemporaryObject(chatComponent, testCase, chatProperties || {})
            const panel = createTemporaryObject(panelComponent, testCase,
                                                Object.assign({ chat: chat }, panelProperties || {}))
            const list = createTemporaryObject(listComponent, window, { panel: panel })
            list.forceActiveFocus()
            waitForRendering(list)
            return { chat: chat, panel: panel, list: list }
        }

        function child(item, name) {
            if (item.objectName === name)
                return item
            for (let i = 0; i < item.children.length; ++i) {
                const found = child(item.children[i], name)
                if (found)
                    return found
            }
            return null
        }

        function rows(list) {
            list.list.forceLayout()
            const last = list.list.count - 1
            if (last >= 0)
                tryVerify(() => list.list.itemAtIndex(last) !== null)
            const found = []
            for (let i = 0; i < list.list.count; ++i)
                found.push(list.list.itemAtIndex(i))
            return found
        }

        function test_emptyListShowsTheEmptyStateWithoutFooter() {
            const t = make({})
            const header = t.list.list.headerItem
            verify(child(header, "chatsHeader").visible)
            verify(child(header, "desktop.assistant.chatsNew").visible)
            verify(child(header, "emptyState").visible)
            compare(child(header, "desktop.assistant.chatEmpty").text,
                    testLocalizer.text("desktop.assistant.chatsEmptyTitle"))
            verify(child(header, "emptyBody").width <= 240)
            compare(t.list.list.count, 0)
            verify(!t.list.footer.visible)
        }

        function test_rowsCarryTheChatModelsFlags() {
            // The streaming new chat comes first, as the chat model lists it.
            const t = make({ listedConversations: summaries(["new", "b", "c"]),
                             current: { id: "b" }, streamingConversationID: "new",
                             unsavedConversationIDs: ["new", "c"] })
            const all = rows(t.list)
            compare(all.length, 3)
            verify(!child(t.list.list.headerItem, "emptyState").visible)
            compare(all.map(r => r.isOpen), [false, true, false])
            compare(all.map(r => r.isAnswering), [true, false, false])
            compare(all.map(r => r.isUnsaved), [true, false, true])
            compare(all[1].time, AssistantChatRowText.timeText(window.noon - 60000,
                                                               new Date(window.noon), testLocalizer))
            verify(t.list.footer.visible)
            compare(t.list.footer.count, 3)
            compare(child(t.list.footer, "chatsCount").text,
                    testLocalizer.plural("desktop.assistant.chatsCount %lld", 3))
            // A current chat that is not listed marks no row.
            t.chat.current = { id: "empty-new" }
            compare(rows(t.list).filter(r => r.isOpen).length, 0)
        }

        function test_rowActionsGoToThePanelAndTheOwner() {
            const t = make({ listedConversations: summaries(["a", "b"]) })
            const second = rows(t.list)[1]
            mouseClick(second.openButton)
            compare(t.panel.opened, ["b"])
            mouseClick(second.deleteButton)
            compare(window.deletedChats, ["b"])
        }

        function test_escape_data() {
            return [
                { tag: "no confirmation", panel: {}, closes: true },
                { tag: "one chat", panel: { pendingChatDelete: { id: "a" } }, closes: false },
                { tag: "all chats", panel: { asksToDeleteAllChats: true }, closes: false },
            ]
        }

        function test_escape(data) {
            const t = make({ listedConversations: summaries(["a"]) }, data.panel)
            keyClick(Qt.Key_Escape)
            compare(t.panel.showsChatList, !data.closes)
        }

        function test_blockedCardSitsAboveTheFooter() {
            const t = make({ listedConversations: summaries(["a"]) }, { panelState: "blocked" })
            const card = child(t.list, "blockedCard")
            verify(card.visible)
            compare(card.notice.title, testLocalizer.text("desktop.ai.error.accountBlocked"))
            verify(card.y < t.list.footer.y)
            verify(card.y >= t.list.list.y + t.list.list.height)
            // The list itself disables nothing.
            const row = rows(t.list)[0]
            verify(row.openButton.enabled)
            verify(t.list.footer.deleteAllButton.enabled)
            t.panel.panelState = "available"
            verify(!card.visible)
        }

        function test_keysOnTheButtons_data() {
            return [{ tag: "space", key: Qt.Key_Space }, { tag: "return", key: Qt.Key_Return }]
        }

        function test_keysOnTheButtons(data) {
            const t = make({ listedConversations: summaries(["a"]) })
            const newChat = child(t.list.list.headerItem, "desktop.assistant.chatsNew")
            newChat.forceActiveFocus(Qt.TabFocusReason)
            keyClick(data.key)
            compare(t.panel.newChats, 1)
            t.list.footer.deleteAllButton.forceActiveFocus(Qt.TabFocusReason)
            verify(child(t.list.footer, "focusRing").opacity > 0)
            keyClick(data.key)
            compare(window.deleteAlls, 1)
            mouseClick(t.list.footer.deleteAllButton)
            compare(window.deleteAlls, 2)
        }

        // Pictures for a look by eye: QUOR_SHOT_DIR=/tmp/shots under xvfb-run.
        function test_zz_shots() {
            if (testShotDir === "")
                skip("no QUOR_SHOT_DIR")
            const empty = make({})
            grabImage(empty.list).save(testShotDir + "/chatlist-empty.png")
            empty.list.destroy()
            wait(0)
            const full = make({ listedConversations: summaries(["a", "b", "c", "d"]),
                                current: { id: "b" }, streamingConversationID: "a",
                                unsavedConversationIDs: ["c"] }, { panelState: "blocked" })
            waitForRendering(full.list)
            grabImage(full.list).save(testShotDir + "/chatlist-blocked.png")
            full.list.destroy()
            wait(0)
            const many = make({ listedConversations: summaries(["1", "2", "3", "4", "5", "6", "7",
                                                                "8", "9", "10"]) })
            many.list.list.contentY = 200
            waitForRendering(many.list)
            grabImage(many.list).save(testShotDir + "/chatlist-many.png")
            many.list.list.contentY = 0
            waitForRendering(many.list)
            grabImage(many.list).save(testShotDir + "/chatlist-many-top.png")
        }
    }
}
