import QtQuick
import QtTest
import QuorDesign
import QuorFeatures.Assistant

// The chat list over the real panel and chat models (testPanel) with stored conversations: empty
// state and footer, the rows' flags, Escape with and without a confirmation open, the blocked
// card, and the keyboard on its buttons.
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
        id: listComponent
        AssistantChatList {
            width: 360
            height: 500
            panel: testPanel.panel
            onDeleteChat: (chat) => { window.deletedChats = window.deletedChats.concat([chat.id]) }
            onDeleteAll: ++window.deleteAlls
        }
    }

    TestCase {
        id: testCase
        name: "AssistantChatList"
        when: windowShown

        // The store names conversations by UUID; the tests by a short name.
        function idOf(name) {
            let hex = ""
            for (const c of name)
                hex += c.charCodeAt(0).toString(16)
            return "00000000-0000-4000-8000-" + hex.padStart(12, "0")
        }

        // Stored conversations, the first updated at noon and each next a minute earlier.
        function stored(names) {
            return names.map((name, i) => ({
                id: idOf(name), title: "Chat " + name, updatedAt: window.noon - i * 60000,
                messages: [{ role: "user", text: "Question " + name },
                           { role: "assistant", text: "Answer " + name }] }))
        }

        // Fresh models over `names` stored; the list shows.
        function make(names) {
            window.deletedChats = []
            window.deleteAlls = 0
            testPanel.reset(stored(names || []))
            testPanel.panel.showsChatList = true
            const list = createTemporaryObject(listComponent, window)
            list.forceActiveFocus()
            waitForRendering(list)
            return { chat: testPanel.chat, panel: testPanel.panel, list: list }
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
            const t = make([])
            const header = t.list.list.headerItem
            verify(child(header, "chatsHeader").visible)
            verify(child(header, "desktop.assistant.chatsNew").visible)
            verify(child(header, "emptyState").visible)
            const emptyTitle = child(header, "desktop.assistant.chatEmpty")
            compare(emptyTitle.text, testLocalizer.text("desktop.assistant.chatsEmptyTitle"))
            // A screen reader hears the empty state, title and body.
            compare(emptyTitle.Accessible.role, Accessible.StaticText)
            compare(emptyTitle.Accessible.name, emptyTitle.text)
            compare(child(header, "emptyBody").Accessible.name,
                    testLocalizer.text("desktop.assistant.chatsEmptyBody"))
            verify(child(header, "emptyBody").width <= 240)
            compare(t.list.list.count, 0)
            verify(!t.list.footer.visible)
        }

        function test_rowsCarryTheChatModelsFlags() {
            // A new chat streams its answer while "b" is open; the streaming chat comes first, as
            // the chat model lists it.
            const t = make(["b", "c"])
            t.panel.newChat()
            testPanel.ask("New question")
            testPanel.open(idOf("b"))
            const all = rows(t.list)
            compare(all.length, 3)
            verify(!child(t.list.list.headerItem, "emptyState").visible)
            compare(all.map(r => r.isOpen), [false, true, false])
            compare(all.map(r => r.isAnswering), [true, false, false])
            compare(all.map(r => r.isUnsaved), [false, false, false])
            // "c" was stored a minute before noon, the chat's clock.
            compare(all[2].time, AssistantChatRowText.timeText(window.noon - 60000,
                                                               new Date(window.noon), testLocalizer))
            verify(t.list.footer.visible)
            compare(t.list.footer.count, 3)
            compare(child(t.list.footer, "chatsCount").text,
                    testLocalizer.plural("desktop.assistant.chatsCount %lld", 3))
            // A current chat that is not listed marks no row.
            t.panel.newChat()
            compare(rows(t.list).filter(r => r.isOpen).length, 0)

            // An answered new chat the store could not keep stays listed while it is open.
            const u = make(["b"])
            u.panel.newChat()
            testPanel.failWrites(true)
            testPanel.ask("Kept?")
            testPanel.done()
            const kept = rows(u.list)
            compare(kept.map(r => r.isUnsaved), [true, false])
            compare(kept.map(r => r.isOpen), [true, false])
        }

        function test_rowActionsGoToThePanelAndTheOwner() {
            const t = make(["a", "b"])
            const second = rows(t.list)[1]
            mouseClick(second.openButton)
            tryVerify(() => t.chat.current.id === idOf("b"))
            verify(!t.panel.showsChatList)
            mouseClick(second.deleteButton)
            compare(window.deletedChats, [idOf("b")])
        }

        function test_escape_data() {
            return [
                { tag: "no confirmation", ask: "", closes: true },
                { tag: "one chat", ask: "one", closes: false },
                { tag: "all chats", ask: "all", closes: false },
            ]
        }

        function test_escape(data) {
            const t = make(["a"])
            if (data.ask === "one")
                t.panel.askToDelete({ id: idOf("a") })
            else if (data.ask === "all")
                t.panel.askToDeleteAll()
            compare(t.panel.isAskingToDelete, data.ask !== "")
            keyClick(Qt.Key_Escape)
            compare(t.panel.showsChatList, !data.closes)
        }

        function test_blockedCardSitsAboveTheFooter() {
            const t = make(["a"])
            testPanel.schedulesDeletion(true)
            compare(t.panel.panelState, "blocked")
            const card = child(t.list, "blockedCard")
            verify(card.visible)
            compare(card.notice.title, testLocalizer.text("desktop.ai.error.accountBlocked"))
            // The column places the card that just showed when the window next polishes it.
            verify(waitForItemPolished(card.parent))
            verify(card.y < t.list.footer.y)
            verify(card.y >= t.list.list.y + t.list.list.height)
            // The list itself disables nothing.
            const row = rows(t.list)[0]
            verify(row.openButton.enabled)
            verify(t.list.footer.deleteAllButton.enabled)
            testPanel.schedulesDeletion(false)
            verify(!card.visible)
        }

        function test_keysOnTheButtons_data() {
            return [{ tag: "space", key: Qt.Key_Space }, { tag: "return", key: Qt.Key_Return }]
        }

        function test_keysOnTheButtons(data) {
            const t = make(["a"])
            testPanel.open(idOf("a"))
            t.panel.showsChatList = true
            const newChat = child(t.list.list.headerItem, "desktop.assistant.chatsNew")
            newChat.forceActiveFocus(Qt.TabFocusReason)
            keyClick(data.key)
            // A new, empty chat is open and the list gives way to it.
            compare(t.chat.current.messageCount, 0)
            verify(!t.panel.showsChatList)
            t.list.footer.deleteAllButton.forceActiveFocus(Qt.TabFocusReason)
            verify(child(t.list.footer, "focusRing").opacity > 0)
            keyClick(data.key)
            compare(window.deleteAlls, 1)
            mouseClick(t.list.footer.deleteAllButton)
            compare(window.deleteAlls, 2)
        }
    }

    // Not a check: runs only when QUOR_SHOT_DIR asks for pictures, and after the checks, so that
    // nothing a picture leaves behind (objects, the pointer) reaches them.
    TestCase {
        id: pictureCase
        name: "AssistantChatListShots"
        when: windowShown && testShotDir !== "" && checksEnded
        optional: testShotDir === ""

        // A turn after the checks end, so that their last report is out before this case starts.
        property bool checksEnded: false
        Timer { interval: 0; running: testCase.completed; onTriggered: pictureCase.checksEnded = true }

        // Pictures for a look by eye: QUOR_SHOT_DIR=/tmp/shots under xvfb-run.
        function test_zz_shots() {
            const empty = testCase.make([])
            grabImage(empty.list).save(testShotDir + "/chatlist-empty.png")
            empty.list.destroy()
            wait(0)
            const full = testCase.make(["b", "c", "d"])
            full.panel.newChat()
            testPanel.ask("New question")
            testPanel.open(testCase.idOf("b"))
            testPanel.schedulesDeletion(true)
            waitForRendering(full.list)
            grabImage(full.list).save(testShotDir + "/chatlist-blocked.png")
            full.list.destroy()
            wait(0)
            const many = testCase.make(["1", "2", "3", "4", "5", "6", "7", "8", "9", "10"])
            many.list.list.contentY = 200
            waitForRendering(many.list)
            grabImage(many.list).save(testShotDir + "/chatlist-many.png")
            many.list.list.contentY = 0
            waitForRendering(many.list)
            grabImage(many.list).save(testShotDir + "/chatlist-many-top.png")
        }
    }
}
