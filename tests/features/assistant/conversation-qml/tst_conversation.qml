import QtQuick
import QtTest
import QuorDesign
import QuorFeatures.Assistant

// The conversation view over the real panel model (testPanel): header, questions with quotes,
// answers and their footers, the pending focus, copy and retry, keyboard and accessibility. Most
// cases hand the view their rows; the retry case shows the chat's own conversation.
Item {
    id: window
    width: 420
    height: 900

    // The views read their texts through the one Texts lookup.
    Binding { target: Texts; property: "localizer"; value: testLocalizer }

    readonly property string segment: "6F1C2A3B-4D5E-4F60-8A9B-0C1D2E3F4A5B"

    Component {
        id: viewComponent
        AssistantConversation {
            width: 380
            panel: testPanel.panel
        }
    }

    TestCase {
        name: "AssistantConversation"
        when: windowShown

        function make(rows, streamingID, focus) {
            testPanel.reset()
            testPanel.setFocus(focus || null)
            const view = createTemporaryObject(viewComponent, window, {
                messages: testSetup.messages("c1", rows, streamingID || "")
            })
            waitForRendering(view)
            return view
        }

        function all(item, name, found) {
            found = found || []
            if (item.objectName === name && item.visible)
                found.push(item)
            for (let i = 0; i < item.children.length; ++i)
                all(item.children[i], name, found)
            return found
        }

        function one(item, name) {
            const found = all(item, name)
            return found.length === 1 ? found[0] : null
        }

        // Only what is shown: a hidden ancestor hides the item.
        function shown(item) {
            for (let at = item; at; at = at.parent)
                if (!at.visible)
                    return false
            return true
        }

        function count(view, name) { return all(view, name).filter(shown).length }

        function tr(key, args) { return testLocalizer.text(key, args || []) }

        function shot(item, name) {
            if (testShotDir === "")
                return
            const image = grabImage(item)
            image.save(testShotDir + "/" + name + ".png")
        }

        function q(id, extra) {
            return Object.assign({ id: id, role: "user", text: "What did she *say*?" }, extra || {})
        }

        function a(id, text, status) {
            return { id: id, role: "assistant", text: text, status: status || "complete" }
        }

        function test_focusAloneShowsHeaderBlockAndAnchor() {
            const view = make([], "", { segmentID: window.segment, time: null, original: "Xin chào" })
            verify(one(view, "conversationKicker").text.length > 0)
            compare(one(view, "conversationKicker").text, tr("desktop.assistant.conversationKicker"))
            const block = one(view, "pendingFocus")
            verify(block !== null)
            verify(block.closeButton.visible)
            compare(one(block, "desktop.assistant.quote").text, tr("desktop.assistant.quoteNoTime"))
            compare(one(block, "quoteOriginal").text, "Xin chào")
            verify(view.bottomAnchor.Accessible.ignored)
            compare(view.bottomAnchor.objectName, "desktop.assistant.bottom")
            shot(view, "conversation-focus")

            // Closing drops the panel's focus, and the block with it; from the keyboard too.
            block.closeButton.forceActiveFocus(Qt.TabFocusReason)
            verify(one(block.closeButton, "focusRing").visible)
            compare(block.closeButton.Accessible.name, tr("desktop.assistant.quoteClose"))
            keyClick(Qt.Key_Space)
            verify(!testPanel.panel.hasFocus)
            verify(!block.visible)
        }

        function test_sentQuestionHidesTheFocusUntilAnotherLineIsFocused() {
            const view = make([q("q1", { quoteSegment: window.segment, quoteOriginal: "Xin chào",
                                         quoteTime: 1700000000000 }), a("a1", "Hello")],
                              "", { segmentID: window.segment.toLowerCase(), time: null,
                                    original: "Xin chào" })
            verify(!one(view, "pendingFocus"))
            testPanel.setFocus({ segmentID: "11111111-2222-4333-8444-555555555555",
                                 time: new Date(2026, 2, 1, 13, 5, 9), original: "Tạm biệt" })
            const block = one(view, "pendingFocus")
            verify(block !== null)
            compare(one(block, "desktop.assistant.quote").text,
                    tr("desktop.assistant.quote %@", ["13:05:09"]))
            // The question's own quote has its label and the line as spoken.
            const quote = one(view, "messageQuote")
            verify(!quote.closeButton.visible)
            compare(one(quote, "quoteOriginal").text, "Xin chào")
            verify(/\d\d:\d\d:\d\d/.test(one(quote, "desktop.assistant.quote").text))
            shot(view, "conversation-quotes")
        }

        function test_questionTextIsShownAsTyped() {
            const view = make([q("q1")])
            const bubble = one(view, "desktop.assistant.message.user")
            compare(one(bubble, "questionText").text, "What did she *say*?")
            compare(one(bubble, "questionText").textFormat, Text.PlainText)
            compare(bubble.color, IceColor.surface)
            compare(bubble.border.color, IceColor.line)
        }

        // Each answer shape: what its footer holds.
        function test_answerFooters_data() {
            return [
                { tag: "complete empty shows nothing", rows: [q("q1"), a("a1", "")],
                  rowShown: false, chip: "", copy: 0, retry: 0, caret: false },
                { tag: "complete with text", rows: [q("q1"), a("a1", "Hi")],
                  rowShown: true, chip: "", copy: 1, retry: 0, caret: false },
                { tag: "failed empty last", rows: [q("q1"), a("a1", "", "failed")],
                  rowShown: true, chip: "desktop.assistant.turnUnfinished", copy: 0, retry: 1,
                  caret: false },
                { tag: "failed empty not last", rows: [q("q1"), a("a1", "", "failed"), q("q2")],
                  rowShown: true, chip: "desktop.assistant.turnUnfinished", copy: 0, retry: 0,
                  caret: false },
                { tag: "stopped", rows: [q("q1"), a("a1", "Half", "stopped")],
                  rowShown: true, chip: "desktop.assistant.turnStopped", copy: 1, retry: 0,
                  caret: false },
                { tag: "streaming", rows: [q("q1"), a("a1", "Gro", "incomplete")],
                  streaming: "c1", rowShown: true, chip: "", copy: 0, retry: 0, caret: true },
                { tag: "incomplete, another streams", rows: [q("q1"), a("a1", "Gro", "incomplete")],
                  streaming: "c9", rowShown: true, chip: "desktop.assistant.turnUnfinished",
                  copy: 1, retry: 1, caret: false },
            ]
        }

        function test_answerFooters(data) {
            const view = make(data.rows, data.streaming)
            const answers = all(view, "messageRow").filter(r => r.role === "assistant")
            compare(answers.length, data.rowShown ? 1 : 0)
            compare(count(view, "desktop.assistant.copy"), data.copy)
            compare(count(view, "desktop.assistant.retry"), data.retry)
            const chips = all(view, "desktop.assistant.turnMark").filter(shown)
            compare(chips.length, data.chip === "" ? 0 : 1)
            if (data.chip !== "") {
                compare(chips[0].Accessible.name, tr(data.chip))
                const warning = data.chip === "desktop.assistant.turnUnfinished"
                compare(chips[0].ink, warning ? IceColor.warningText : IceColor.muted)
                compare(one(chips[0], "chipShape").color,
                        warning ? IceColor.noticeWarningBackground : IceColor.field)
            }
            const markdown = all(view, "desktop.assistant.message.answer")
            compare(markdown.length, data.rowShown ? 1 : 0)
            if (data.rowShown)
                compare(markdown[0].showsCaret, data.caret)
            shot(view, "answer-" + data.tag.replace(/[^a-z]+/g, "-"))
        }

        function test_streamEndShowsFooterInPlace() {
            const view = make([q("q1"), a("a1", "Gro", "incomplete")], "c1")
            const messages = view.messages
            compare(count(view, "desktop.assistant.copy"), 0)
            testSetup.update(messages, "c1", [q("q1"), a("a1", "Grown **fully**", "complete")], "")
            waitForRendering(view)
            compare(count(view, "desktop.assistant.copy"), 1)
            compare(all(view, "desktop.assistant.message.answer")[0].text, "Grown **fully**")
        }

        function test_copyWritesTheAnswerAndTheLabelFollowsTheLatestCopy() {
            const view = make([q("q1"), a("a1", "**One**"), q("q2"), a("a2", "`two`")])
            testSetup.setPasteboardText("earlier")
            const copies = all(view, "desktop.assistant.copy")
            compare(copies.length, 2)
            compare(copies[0].Accessible.name, tr("desktop.assistant.copy"))

            mouseClick(copies[0])
            compare(testSetup.pasteboardText(), "**One**")
            compare(count(view, "desktop.assistant.copied"), 1)
            verify(view.copiedReset.running)

            // Another answer within the time: the label moves there and the time starts over.
            copies[1].forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Return)
            compare(testSetup.pasteboardText(), "`two`")
            compare(view.copiedMessageID, "a2")
            compare(count(view, "desktop.assistant.copied"), 1)
            verify(view.copiedReset.running)
            shot(view, "copied")

            view.copiedReset.triggered()
            compare(view.copiedMessageID, "")
            compare(count(view, "desktop.assistant.copied"), 0)
        }

        // The chat's own conversation: each retry sends the question again; the backend refuses
        // both, so the failed answer and its retry come back.
        function test_retrySendsTheQuestionAgain() {
            const id = "0c1d2e3f-0000-4000-8000-000000000001"
            testPanel.reset([{ id: id, title: "Trip", updatedAt: 1781524800000,
                               messages: [q("q1"), a("a1", "", "failed")] }])
            testPanel.open(id)
            testPanel.refuseNext(2)
            const view = createTemporaryObject(viewComponent, window)
            waitForRendering(view)
            const retry = one(view, "desktop.assistant.retry")
            compare(retry.Accessible.name, tr("common.retry"))
            mouseClick(retry)
            tryVerify(() => testPanel.posts() === 1)
            tryVerify(() => one(view, "desktop.assistant.retry") !== null
                            && testPanel.chat.canSend)
            const again = one(view, "desktop.assistant.retry")
            again.forceActiveFocus(Qt.TabFocusReason)
            verify(one(again, "focusRing").visible)
            keyClick(Qt.Key_Space)
            tryVerify(() => testPanel.posts() === 2)
        }
    }
}
